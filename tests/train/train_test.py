#!/usr/bin/env python3
"""The network trainer (tools/train/) on the committed sample of 4,213
positions of vorn_netgen (tests/train/sample.bin): its reading of the
records against the Python reader, the fall of the loss, the network file
against the layout its engine reads, the integer inference against the float
model, and the same file from the same data, seed and settings.

  train_test.py SOURCE_DIR
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
NETGEN = sys.argv[2] if len(sys.argv) > 2 else ""
del sys.argv[1:]
sys.path.insert(0, os.path.join(SOURCE, "tools", "train"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "netgen"))
try:
    import numpy as np
    import torch
except ImportError:
    sys.stderr.write("these tests need PyTorch and numpy for %s (Debian's python3-torch; make test installs it)\n" %
                     sys.executable)
    sys.exit(1)
import netdata  # noqa: E402
import netfile  # noqa: E402
import nnue_eval  # noqa: E402
import train  # noqa: E402

SAMPLE = os.path.join(SOURCE, "tests", "train", "sample.bin")
TRAINER = os.path.join(SOURCE, "tools", "train", "train.py")
QA, QB, SCALE = 255, 64, 400


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) % 2 ** 64
    return h


def float_scores(w1, b1, w2, b2, data):
    """The float network in float64: w1 [769][H] with a zero row for absent
    pieces, clamp(x, 0, 1)^2, the output times SCALE."""
    h = len(b1)
    acc_s = b1 + w1[data.stm.astype(np.int64)].sum(axis=1)
    acc_o = b1 + w1[data.other.astype(np.int64)].sum(axis=1)
    return (np.clip(acc_s, 0, 1) ** 2 @ w2[:h] + np.clip(acc_o, 0, 1) ** 2 @ w2[h:] + b2) * SCALE


def float_model_and_bound(t, data):
    """The trained float network's scores of data and, position by position,
    how far the integer inference of its quantised file may be from them.
    Each W1 and b1 entry is off by at most 1/(2 QA), so an accumulator of n
    pieces by (n + 1)/(2 QA); clamp(x, 0, 1)^2 moves at most twice as far;
    each W2 entry is off by at most 1/(2 QB) and b2 by 1/(2 QA QB). Hence
      |float - integer| <= SCALE * (sum_i |W2_i| (n + 1)/QA
                                    + sum_i a_i / (2 QB) + 1/(2 QA QB))
                           + 1 + SCALE / (QA * QB),
    a_i the quantised net's activations (at most 1), the last two terms the
    two divisions toward zero."""
    m, net = t.model, t.net
    w1 = m.w1.weight.detach().double().numpy()
    b1 = m.b1.detach().double().numpy()
    w2 = m.w2.detach().double().numpy()
    b2 = float(m.b2.detach().double()[0])
    fl = float_scores(w1, b1, w2, b2, data)
    n = (data.stm != train.PAD).sum(axis=1)
    w1q = np.vstack([net.w1 / QA, np.zeros((1, net.hidden))])
    act_s = np.clip(net.b1 / QA + w1q[data.stm.astype(np.int64)].sum(axis=1), 0, 1) ** 2
    act_o = np.clip(net.b1 / QA + w1q[data.other.astype(np.int64)].sum(axis=1), 0, 1) ** 2
    bound = SCALE * (np.abs(w2).sum() * (n + 1) / QA + (act_s.sum(axis=1) + act_o.sum(axis=1)) / (2 * QB) +
                     1 / (2 * QA * QB)) + 1 + SCALE / (QA * QB)
    return fl, bound


class Trained:
    """One training run on the sample shared by the tests: hidden 256, six
    epochs, one thread; one block of 64 positions in 8 held out."""
    model = None

    @classmethod
    def get(cls):
        if cls.model is None:
            torch.set_num_threads(1)
            torch.use_deterministic_algorithms(True)
            cls.data, cls.val = train.load([SAMPLE], 8, block=64)
            cls.model, cls.history = train.train(cls.data, cls.val, hidden=256, epochs=6, lam=0.7, k=180.0, seed=5,
                                                 batch=256, lr=3e-3, log=lambda line: None)
            cls.net = cls.model.quantise()
        return cls


class Records(unittest.TestCase):
    def test_inputs_match_the_python_reader(self):
        raw = np.fromfile(SAMPLE, dtype=np.uint8).reshape(-1, 32)
        data = train.decode(raw)
        records = list(netdata.read(SAMPLE))
        self.assertEqual(len(records), len(data))
        for i, r in enumerate(records):
            own, other = netdata.features(r)
            self.assertEqual(sorted(int(x) for x in data.stm[i] if x != train.PAD), own, r.fen())
            self.assertEqual(sorted(int(x) for x in data.other[i] if x != train.PAD), other, r.fen())
            self.assertEqual((data.score[i], data.result[i]), (r.score, r.result))
            # the reference inference reads the same inputs from the FEN
            pieces, black = nnue_eval.parse_fen(r.fen())
            self.assertEqual([sorted(h) for h in nnue_eval.features(pieces, black)], [own, other])

    def test_broken_records_are_refused(self):
        with open(SAMPLE, "rb") as f:
            good = bytearray(f.read(32))
        n = bin(int.from_bytes(good[:8], "little")).count("1")
        cases = {
            "result 3": lambda d: d.__setitem__(26, d[26] | 3),
            "bit 7 of the flags": lambda d: d.__setitem__(26, d[26] | 0x80),
            "a piece code 6": lambda d: d.__setitem__(8, (d[8] & 0xf0) | 6),
            "a code behind the last piece": lambda d: d.__setitem__(8 + n // 2, d[8 + n // 2] | (9 << 4 * (n % 2))),
            "no square for a piece": lambda d: d.__setitem__(0, d[0] & (d[0] - 1)),
        }
        for name, change in cases.items():
            d = bytearray(good)
            change(d)
            raw = np.frombuffer(bytes(good) * 3 + bytes(d), dtype=np.uint8).reshape(-1, 32)
            with self.assertRaisesRegex(ValueError, "record 3 ", msg=name):
                train.decode(raw)

    def test_a_piece_of_a_record_at_the_end_is_passed_over(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "growing.bin")
            with open(SAMPLE, "rb") as f:
                body = f.read()
            with open(path, "wb") as f:
                f.write(body + body[:17])
            data, val = train.load([path], 0)
            self.assertEqual(len(data), len(body) // 32)
            self.assertEqual(len(val), 0)


class Training(unittest.TestCase):
    def test_the_loss_falls(self):
        t = Trained.get()
        epochs = [h[0] for h in t.history]
        self.assertEqual(epochs, [0, 1, 2, 3, 4, 5, 6])
        start, end = t.history[0], t.history[-1]
        self.assertLess(end[1], 0.3 * start[1])
        # the held-out positions too: the net learns, not only the sample
        self.assertLess(end[2], 0.8 * start[2])
        self.assertLess(t.history[-1][1], t.history[1][1])

    def test_weights_stay_inside_the_clamp(self):
        t = Trained.get()
        for p in (t.model.w1.weight, t.model.b1, t.model.w2):
            self.assertLessEqual(float(p.detach().abs().max()), netfile.WEIGHT_LIMIT)
        self.assertEqual(float(t.model.w1.weight.detach()[train.PAD].abs().max()), 0.0)
        # each integer weight the nearest multiple of its quantum
        w1 = t.model.w1.weight.detach().double().numpy()[:netfile.INPUTS]
        self.assertLessEqual(np.abs(t.net.w1 / QA - w1).max(), 0.5 / QA + 1e-9)
        self.assertLessEqual(np.abs(t.net.b1 / QA - t.model.b1.detach().double().numpy()).max(), 0.5 / QA + 1e-9)
        self.assertLessEqual(np.abs(t.net.w2 / QB - t.model.w2.detach().double().numpy()).max(), 0.5 / QB + 1e-9)
        self.assertLessEqual(np.abs(t.net.w1).max(), 505)
        self.assertLessEqual(np.abs(t.net.w2).max(), 126)


class NetFile(unittest.TestCase):
    def test_the_file_has_the_layout_the_engine_reads(self):
        t = Trained.get()
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "net.nnue")
            t.net.write(path)
            with open(path, "rb") as f:
                data = f.read()
        h = 256
        payload = 2 * 768 * h + 2 * h + 2 * 2 * h + 4
        self.assertEqual(len(data), 48 + payload)
        self.assertEqual(data[:8], b"VORNNNUE")
        self.assertEqual(struct.unpack_from("<IIIIiiiI", data, 8), (1, 1, 768, h, QA, QB, SCALE, payload))
        self.assertEqual(struct.unpack_from("<Q", data, 40)[0], fnv1a64(data[48:]))
        body = data[48:]
        w1 = np.frombuffer(body, "<i2", 768 * h).reshape(768, h)
        b1 = np.frombuffer(body, "<i2", h, 2 * 768 * h)
        w2 = np.frombuffer(body, "<i2", 2 * h, 2 * 768 * h + 2 * h)
        b2, = struct.unpack_from("<i", body, payload - 4)
        self.assertTrue((w1 == t.net.w1).all() and (b1 == t.net.b1).all() and (w2 == t.net.w2).all())
        self.assertEqual(b2, t.net.b2)
        back = netfile.parse(data)
        self.assertTrue((back.w1 == t.net.w1).all() and (back.w2 == t.net.w2).all() and back.b2 == t.net.b2)

    def test_a_file_that_does_not_match_is_refused(self):
        t = Trained.get()
        good = t.net.to_bytes()

        def at(offset, value, fmt="<I"):
            d = bytearray(good)
            struct.pack_into(fmt, d, offset, value)
            return bytes(d)

        flipped = bytearray(good)
        flipped[1000] ^= 1
        cases = [
            ("magic", b"VORNNNUF" + good[8:], "magic"),
            ("version", at(8, 2), "version"),
            ("architecture", at(12, 2), "architecture"),
            ("inputs", at(16, 769), "inputs"),
            ("hidden", at(20, 128), "hidden"),
            ("payload size", at(36, len(good) - 48 + 2), "payload size"),
            ("a payload byte", bytes(flipped), "checksum"),
            ("a byte short", good[:-1], "bytes"),
            ("a byte more", good + b"\0", "bytes"),
            ("the header cut", good[:30], "header"),
        ]
        for name, data, message in cases:
            with self.assertRaisesRegex(ValueError, message, msg=name):
                netfile.parse(data)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "bad.nnue")
            with open(path, "wb") as f:
                f.write(bytes(flipped))
            run = subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "train", "nnue_eval.py"), path,
                                  "--fen", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stdout, "")
            self.assertIn("checksum does not match", run.stderr)


class Inference(unittest.TestCase):
    def test_integer_scores_are_the_float_models_within_the_quantisation_error(self):
        t = Trained.get()
        net = t.net
        data = t.data.take(np.arange(len(t.data)))
        ints = nnue_eval.evaluate_batch(net, data.stm, data.other)
        # 1. The integer inference is the float network of the quantised
        # weights but for its two divisions toward zero: the first loses less
        # than 1 / (QA * QB) of the output, that is SCALE / (QA * QB) cp,
        # the second less than 1 cp.
        pad = np.zeros((1, 256))
        dq = float_scores(np.vstack([net.w1 / QA, pad]), net.b1 / QA, net.w2 / QB, net.b2 / (QA * QB), data)
        self.assertLess(np.abs(ints - dq).max(), 1 + SCALE / (QA * QB))
        m = t.model
        fl, bound = float_model_and_bound(t, data)
        with torch.no_grad():
            torch_scores = m(torch.from_numpy(data.stm.astype(np.int64)),
                             torch.from_numpy(data.other.astype(np.int64))).double().numpy()
        # the model the trainer fits is this float network (float32 rounding)
        self.assertLess(np.abs(torch_scores - fl).max(), 0.05)
        err = np.abs(fl - ints)
        self.assertTrue((err <= bound).all(), "worst %.2f cp over its bound" % float((err - bound).max()))
        # and in practice far inside it: the rounding errors mostly cancel
        self.assertLess(err.mean(), 10.0)
        self.assertGreater(np.abs(fl).mean(), 5 * err.mean())
        print("integer against float: mean %.2f cp, worst %.2f cp; bound %.0f cp at least; mean |score| %.0f cp" %
              (err.mean(), err.max(), bound.min(), np.abs(fl).mean()), file=sys.stderr)

    def test_the_engine_gives_the_integer_scores_of_the_trainers_file(self):
        if not NETGEN:
            self.skipTest("give vorn_netgen's path as the second argument")
        t = Trained.get()
        records = list(netdata.read(SAMPLE))
        raw = np.fromfile(SAMPLE, dtype=np.uint8).reshape(-1, 32)
        data = train.decode(raw)
        ints = nnue_eval.evaluate_batch(t.net, data.stm, data.other)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "net.nnue")
            t.net.write(path)
            run = subprocess.run([NETGEN, "score", "--net", path, "--records", SAMPLE], capture_output=True, text=True)
            self.assertEqual((run.returncode, run.stderr), (0, ""))
            lines = run.stdout.splitlines()
            # the engine's lines are the reference's, record for record
            self.assertEqual(len(lines), len(records))
            for line, r, want in zip(lines, records, ints):
                self.assertEqual(line, "%s;%d;%d" % (r.fen(), r.score, want))
            engine = np.array([int(line.rsplit(";", 1)[1]) for line in lines])
            fl, bound = float_model_and_bound(t, data)
            self.assertTrue((np.abs(fl - engine) <= bound).all())
            self.assertGreater(len(set(engine.tolist())), len(engine) // 10, "the scores hardly vary")
            # one position by --fen, and input the engine must refuse
            run = subprocess.run([NETGEN, "score", "--net", path, "--fen", records[7].fen()], capture_output=True,
                                 text=True)
            self.assertEqual((run.returncode, run.stdout), (0, "%d\n" % ints[7]))
            with open(path, "rb") as f:
                body = f.read()
            cut, bad = os.path.join(d, "cut.nnue"), os.path.join(d, "part.bin")
            with open(cut, "wb") as f:
                f.write(body[:-1])
            with open(SAMPLE, "rb") as f:
                with open(bad, "wb") as out:
                    out.write(f.read(64 + 5))
            refused = [
                (["--net", cut, "--records", SAMPLE], "--net %s refused: the file is %d bytes, its header says %d"
                 % (cut, len(body) - 1, len(body))),
                (["--net", os.path.join(d, "none.nnue"), "--fen", records[0].fen()], "none.nnue: cannot be opened"),
                (["--net", path, "--records", bad], "part.bin: 5 bytes at the end are no whole record"),
                (["--net", path, "--records", d], "cannot read " + d),
                (["--net", path, "--fen", "4k3/8/8/8/8/8/8/3KK3 w - - 0 1"], "not a legal position"),
                (["--net", path, "--fen", "4k3/8/8/8/8/8/8/4K3 w KQ - 0 1"], "reads back as 4k3/8/8/8/8/8/8/4K3 w - -"),
                (["--net", path, "--records", SAMPLE, "--first", "0"], "a missing or wrong value for --first"),
                (["--net", path, "--records", SAMPLE, "--fen", records[0].fen()], "either --records FILE or --fen"),
                (["--net", path], "either --records FILE or --fen"),
            ]
            for args, message in refused:
                run = subprocess.run([NETGEN, "score"] + args, capture_output=True, text=True)
                # the whole records before a piece of one are scored
                whole = "".join(line + "\n" for line in lines[:2]) if bad in args else ""
                self.assertEqual((run.returncode, run.stdout), (1, whole), args)
                self.assertTrue(run.stderr.startswith("vorn_netgen: "), args)
                self.assertIn(message, run.stderr.splitlines()[0], args)

    def test_one_position_and_the_command_give_the_batch_scores(self):
        t = Trained.get()
        records = list(netdata.read(SAMPLE))[:40]
        raw = np.fromfile(SAMPLE, dtype=np.uint8, count=40 * 32).reshape(-1, 32)
        d = train.decode(raw)
        batch = nnue_eval.evaluate_batch(t.net, d.stm, d.other)
        for r, b in zip(records, batch):
            self.assertEqual(nnue_eval.evaluate_fen(t.net, r.fen()), b, r.fen())
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "net.nnue")
            t.net.write(path)
            tool = os.path.join(SOURCE, "tools", "train", "nnue_eval.py")
            run = subprocess.run([sys.executable, tool, path, "--fen", records[0].fen()], capture_output=True,
                                 text=True, check=True)
            self.assertEqual(run.stdout, "%d\n" % batch[0])
            run = subprocess.run([sys.executable, tool, path, "--records", SAMPLE, "--first", "3"],
                                 capture_output=True, text=True, check=True)
            self.assertEqual(run.stdout, "".join("%s;%d;%d\n" % (r.fen(), r.score, b)
                                                 for r, b in zip(records[:3], batch[:3])))
            for fen in ("8/8/8/8/8/8/8/8 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 x - - 0 1", "4k3/9/8/8/8/8/8/4K3 w - - 0 1"):
                run = subprocess.run([sys.executable, tool, path, "--fen", fen], capture_output=True, text=True)
                self.assertEqual((run.returncode, run.stdout), (1, ""), fen)
                self.assertTrue(run.stderr.startswith("nnue_eval.py: "), fen)


class Reproducible(unittest.TestCase):
    def test_same_data_seed_and_settings_give_the_same_file(self):
        with tempfile.TemporaryDirectory() as d:
            def run(name, seed):
                out = os.path.join(d, name)
                subprocess.run([sys.executable, TRAINER, "--data", os.path.join(SOURCE, "tests", "train", "*.bin"),
                                "--out", out, "--epochs", "2", "--seed", str(seed), "--threads", "1", "--batch", "1024",
                                "--log", out + ".log"], check=True, capture_output=True)
                with open(out, "rb") as f:
                    return f.read()

            first, again, other = run("a.nnue", 3), run("b.nnue", 3), run("c.nnue", 4)
            self.assertEqual(first, again)
            self.assertNotEqual(first, other)
            netfile.parse(first)
            with open(os.path.join(d, "a.nnue.log")) as f:
                log = f.read()
            self.assertIn("epoch 2: train", log)
            self.assertIn("1 files, 4213 training positions, 0 validation", log)


if __name__ == "__main__":
    unittest.main(verbosity=2)
