#!/usr/bin/env python3
"""The network trainer (tools/train/) on the committed sample of 4,213
positions of vorn_netgen (tests/train/sample.bin): its reading of the
records against the Python reader, the fall of the loss, the network file
against the layout its engine reads, the integer inference against the float
model, and the same file from the same data, seed and settings; each for a
net of one output layer and for one of four output buckets.

  train_test.py SOURCE_DIR
"""

import contextlib
import io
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


def bucket_of(pieces, buckets):
    """The output bucket of each number of pieces, worked out here:
    (pieces - 2) * buckets / 32 rounded down."""
    return (np.asarray(pieces, dtype=np.int64) - 2) * buckets // 32


def float_scores(w1, b1, w2, b2, data):
    """The float network in float64: w1 [769][H] with a zero row for absent
    pieces, clamp(x, 0, 1)^2, the output of each position's bucket (w2
    [N][2H] or [2H], b2 [N] or one number) times SCALE."""
    h = len(b1)
    w2 = np.reshape(w2, (-1, 2 * h))
    b2 = np.reshape(b2, -1)
    bucket = bucket_of(data.pieces, len(w2))
    acc_s = b1 + w1[data.stm.astype(np.int64)].sum(axis=1)
    acc_o = b1 + w1[data.other.astype(np.int64)].sum(axis=1)
    return ((np.clip(acc_s, 0, 1) ** 2 * w2[bucket, :h]).sum(axis=1) +
            (np.clip(acc_o, 0, 1) ** 2 * w2[bucket, h:]).sum(axis=1) + b2[bucket]) * SCALE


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
    w2 = m.w2.detach().double().numpy().reshape(-1, 2 * net.hidden)
    b2 = m.b2.detach().double().numpy()
    fl = float_scores(w1, b1, w2, b2, data)
    n = (data.stm != train.PAD).sum(axis=1)
    w1q = np.vstack([net.w1 / QA, np.zeros((1, net.hidden))])
    act_s = np.clip(net.b1 / QA + w1q[data.stm.astype(np.int64)].sum(axis=1), 0, 1) ** 2
    act_o = np.clip(net.b1 / QA + w1q[data.other.astype(np.int64)].sum(axis=1), 0, 1) ** 2
    # the W2 of each position's own bucket
    w2_size = np.abs(w2).sum(axis=1)[bucket_of(data.pieces, len(w2))]
    bound = SCALE * (w2_size * (n + 1) / QA + (act_s.sum(axis=1) + act_o.sum(axis=1)) / (2 * QB) +
                     1 / (2 * QA * QB)) + 1 + SCALE / (QA * QB)
    return fl, bound


class Trained:
    """The training runs on the sample shared by the tests, six epochs, one
    thread, one block of 64 positions in 8 held out: get() the net of one
    output layer, hidden 256; get(4) one of four output buckets, hidden 128."""
    runs = {}

    def __init__(self, buckets):
        torch.set_num_threads(1)
        torch.use_deterministic_algorithms(True)
        self.buckets = buckets
        self.data, self.val = train.load([SAMPLE], 8, block=64)
        self.model, self.history = train.train(self.data, self.val, hidden=256 if buckets == 1 else 128, epochs=6,
                                               lam=0.7, k=180.0, seed=5, batch=256, lr=3e-3, log=lambda line: None,
                                               buckets=buckets)
        self.net = self.model.quantise()

    @classmethod
    def get(cls, buckets=1):
        if buckets not in cls.runs:
            cls.runs[buckets] = Trained(buckets)
        return cls.runs[buckets]


def both():
    """The two trained nets, one output layer and four buckets."""
    return [Trained.get(), Trained.get(4)]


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
            self.assertEqual(data.pieces[i], len(r.pieces), r.fen())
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


class Buckets(unittest.TestCase):
    def test_each_number_of_pieces_has_its_bucket(self):
        # the edges: 2 pieces (kings alone) the first bucket, 32 the last
        cases = [(2, 1, 0), (32, 1, 0), (2, 8, 0), (5, 8, 0), (6, 8, 1), (9, 8, 1), (10, 8, 2), (29, 8, 6),
                 (30, 8, 7), (32, 8, 7), (2, 4, 0), (9, 4, 0), (10, 4, 1), (26, 4, 3), (32, 4, 3), (3, 16, 0),
                 (4, 16, 1), (32, 16, 15), (13, 3, 1), (32, 3, 2),
                 # counts no legal board has stay inside the net
                 (0, 8, 0), (40, 8, 7)]
        for pieces, buckets, bucket in cases:
            self.assertEqual(int(netfile.output_bucket(pieces, buckets)), bucket, (pieces, buckets))
        pieces = np.array([c[0] for c in cases])
        self.assertEqual(netfile.output_bucket(pieces, 8).tolist(),
                         [int(netfile.output_bucket(p, 8)) for p in pieces])

    def test_the_sample_meets_every_bucket_and_each_trains_its_own(self):
        t = Trained.get(4)
        bucket = netfile.output_bucket(t.data.pieces, 4)
        self.assertEqual(sorted(set(bucket.tolist())), [0, 1, 2, 3])
        # each bucket's output layer moved from where it started
        start = train.Model(128, 5, 4).w2.detach().view(4, -1)
        moved = (t.model.w2.detach().view(4, -1) - start).abs().sum(axis=1)
        self.assertTrue((moved > 0.1).all(), moved)
        # and a bucket's weights change only the scores of its own positions
        net = netfile.Net(t.net.w1, t.net.b1, t.net.w2.copy(), t.net.b2.copy())
        net.w2[2] = 0
        net.b2[2] = 0
        before = nnue_eval.evaluate_batch(t.net, t.data.stm, t.data.other)
        after = nnue_eval.evaluate_batch(net, t.data.stm, t.data.other)
        self.assertTrue((after[bucket == 2] == 0).all())
        self.assertTrue((after[bucket != 2] == before[bucket != 2]).all())


class Training(unittest.TestCase):
    def test_the_loss_falls(self):
        for t in both():
            epochs = [h[0] for h in t.history]
            self.assertEqual(epochs, [0, 1, 2, 3, 4, 5, 6])
            start, end = t.history[0], t.history[-1]
            self.assertLess(end[1], 0.3 * start[1], t.buckets)
            # the held-out positions too: the net learns, not only the sample
            self.assertLess(end[2], 0.8 * start[2], t.buckets)
            self.assertLess(t.history[-1][1], t.history[1][1], t.buckets)

    def test_weights_stay_inside_the_clamp(self):
        for t in both():
            for p in (t.model.w1.weight, t.model.b1, t.model.w2):
                self.assertLessEqual(float(p.detach().abs().max()), netfile.WEIGHT_LIMIT)
            self.assertEqual(float(t.model.w1.weight.detach()[train.PAD].abs().max()), 0.0)
            # each integer weight the nearest multiple of its quantum
            w1 = t.model.w1.weight.detach().double().numpy()[:netfile.INPUTS]
            w2 = t.model.w2.detach().double().numpy().reshape(t.buckets, -1)
            b2 = t.model.b2.detach().double().numpy()
            self.assertLessEqual(np.abs(t.net.w1 / QA - w1).max(), 0.5 / QA + 1e-9)
            self.assertLessEqual(np.abs(t.net.b1 / QA - t.model.b1.detach().double().numpy()).max(), 0.5 / QA + 1e-9)
            self.assertLessEqual(np.abs(t.net.w2 / QB - w2).max(), 0.5 / QB + 1e-9)
            self.assertLessEqual(np.abs(t.net.b2 / (QA * QB) - b2).max(), 0.5 / (QA * QB) + 1e-9)
            self.assertLessEqual(np.abs(t.net.w1).max(), 505)
            self.assertLessEqual(np.abs(t.net.w2).max(), 126)


class NetFile(unittest.TestCase):
    def test_the_file_has_the_layout_the_engine_reads(self):
        # one output layer: architecture 1, 48-byte header; four buckets:
        # architecture 2, the bucket count after the 48 bytes
        for t, arch, header in ((Trained.get(), 1, 48), (Trained.get(4), 2, 52)):
            with tempfile.TemporaryDirectory() as d:
                path = os.path.join(d, "net.nnue")
                t.net.write(path)
                with open(path, "rb") as f:
                    data = f.read()
            h, n = t.net.hidden, t.buckets
            self.assertEqual(h, 256 if n == 1 else 128)
            payload = 2 * 768 * h + 2 * h + n * (2 * 2 * h + 4)
            self.assertEqual(len(data), header + payload)
            self.assertEqual(data[:8], b"VORNNNUE")
            self.assertEqual(struct.unpack_from("<IIIIiiiI", data, 8), (1, arch, 768, h, QA, QB, SCALE, payload))
            self.assertEqual(struct.unpack_from("<Q", data, 40)[0], fnv1a64(data[header:]))
            if arch == 2:
                self.assertEqual(struct.unpack_from("<I", data, 48)[0], n)
            body = data[header:]
            w1 = np.frombuffer(body, "<i2", 768 * h).reshape(768, h)
            b1 = np.frombuffer(body, "<i2", h, 2 * 768 * h)
            w2 = np.frombuffer(body, "<i2", n * 2 * h, 2 * 768 * h + 2 * h).reshape(n, 2 * h)
            b2 = np.frombuffer(body, "<i4", n, payload - 4 * n)
            self.assertTrue((w1 == t.net.w1).all() and (b1 == t.net.b1).all())
            self.assertTrue((w2 == t.net.w2).all() and (b2 == t.net.b2).all())
            back = netfile.parse(data)
            self.assertEqual(back.buckets, n)
            self.assertTrue((back.w1 == t.net.w1).all() and (back.w2 == t.net.w2).all() and
                            (back.b2 == t.net.b2).all())

    def test_the_engines_hidden_sizes_and_bucket_counts_are_the_trainers(self):
        # the engine reads 16 to 2048 neurons in steps of 16 and 1 to 16 buckets
        for hidden, buckets in ((16, 1), (2048, 1), (16, 16), (2048, 16)):
            net = netfile.Net(np.zeros((768, hidden)), np.arange(hidden), np.ones((buckets, 2 * hidden)),
                              np.arange(buckets) * 7)
            back = netfile.parse(net.to_bytes())
            self.assertEqual((back.hidden, back.buckets), (hidden, buckets))
            self.assertEqual(back.b2.tolist(), [7 * k for k in range(buckets)])
            self.assertTrue((back.b1 == np.arange(hidden)).all())
        for args in (["--hidden", "8"], ["--hidden", "24"], ["--hidden", "2064"], ["--output-buckets", "0"],
                     ["--output-buckets", "17"]):
            refusal = io.StringIO()
            with contextlib.redirect_stderr(refusal), self.assertRaises(SystemExit, msg=args) as stop:
                train.main(["--data", SAMPLE, "--out", os.devnull] + args)
            self.assertEqual(stop.exception.code, 2, args)
            self.assertIn(args[0] + " must be", refusal.getvalue(), args)

    def test_a_file_that_does_not_match_is_refused(self):
        good = Trained.get().net.to_bytes()
        bucketed = Trained.get(4).net.to_bytes()

        def at(offset, value, fmt="<I", data=good):
            d = bytearray(data)
            struct.pack_into(fmt, d, offset, value)
            return bytes(d)

        flipped = bytearray(good)
        flipped[1000] ^= 1
        cases = [
            ("magic", b"VORNNNUF" + good[8:], "magic"),
            ("version", at(8, 2), "version"),
            ("architecture", at(12, 3), "architecture"),
            ("inputs", at(16, 769), "inputs"),
            ("hidden below 16", at(20, 8), "hidden"),
            ("hidden not a multiple of 16", at(20, 264), "hidden"),
            ("hidden above 2048", at(20, 2064), "hidden"),
            ("hidden against the payload", at(20, 128), "payload size"),
            ("payload size", at(36, len(good) - 48 + 2), "payload size"),
            ("a payload byte", bytes(flipped), "checksum"),
            ("a byte short", good[:-1], "bytes"),
            ("a byte more", good + b"\0", "bytes"),
            ("the header cut", good[:30], "header"),
            # the net of four buckets
            ("no bucket", at(48, 0, data=bucketed), "0 output buckets"),
            ("17 buckets", at(48, 17, data=bucketed), "17 output buckets"),
            ("a bucket more than the payload holds", at(48, 5, data=bucketed), "payload size"),
            ("the bucket count cut", bucketed[:50], "header of architecture 2"),
            ("a bucketed net a byte short", bucketed[:-1], "bytes"),
            ("the last bucket's b2", bucketed[:-1] + bytes([bucketed[-1] ^ 1]), "checksum"),
            ("one layer read as buckets", at(12, 2), "output buckets|payload size|bytes"),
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
        for t in both():
            net = t.net
            data = t.data.take(np.arange(len(t.data)))
            ints = nnue_eval.evaluate_batch(net, data.stm, data.other)
            # 1. The integer inference is the float network of the quantised
            # weights but for its two divisions toward zero: the first loses
            # less than 1 / (QA * QB) of the output, that is SCALE / (QA * QB)
            # cp, the second less than 1 cp.
            pad = np.zeros((1, net.hidden))
            dq = float_scores(np.vstack([net.w1 / QA, pad]), net.b1 / QA, net.w2 / QB, net.b2 / (QA * QB), data)
            self.assertLess(np.abs(ints - dq).max(), 1 + SCALE / (QA * QB), t.buckets)
            m = t.model
            fl, bound = float_model_and_bound(t, data)
            with torch.no_grad():
                torch_scores = m(torch.from_numpy(data.stm.astype(np.int64)),
                                 torch.from_numpy(data.other.astype(np.int64)),
                                 m.bucket_of(data.pieces)).double().numpy()
            # the model the trainer fits is this float network (float32 rounding)
            self.assertLess(np.abs(torch_scores - fl).max(), 0.05, t.buckets)
            err = np.abs(fl - ints)
            self.assertTrue((err <= bound).all(), "worst %.2f cp over its bound" % float((err - bound).max()))
            # and in practice far inside it: the rounding errors mostly cancel
            self.assertLess(err.mean(), 10.0, t.buckets)
            self.assertGreater(np.abs(fl).mean(), 5 * err.mean(), t.buckets)
            print("%d output buckets, integer against float: mean %.2f cp, worst %.2f cp; bound %.0f cp at least; "
                  "mean |score| %.0f cp" % (t.buckets, err.mean(), err.max(), bound.min(), np.abs(fl).mean()),
                  file=sys.stderr)

    def test_the_engine_gives_the_integer_scores_of_the_trainers_file(self):
        if not NETGEN:
            self.skipTest("give vorn_netgen's path as the second argument")
        records = list(netdata.read(SAMPLE))
        raw = np.fromfile(SAMPLE, dtype=np.uint8).reshape(-1, 32)
        data = train.decode(raw)
        with tempfile.TemporaryDirectory() as d:
            lines_of = {}
            for t in both():
                ints = nnue_eval.evaluate_batch(t.net, data.stm, data.other)
                path = os.path.join(d, "net%d.nnue" % t.buckets)
                t.net.write(path)
                run = subprocess.run([NETGEN, "score", "--net", path, "--records", SAMPLE], capture_output=True,
                                     text=True)
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                lines = lines_of[t.buckets] = run.stdout.splitlines()
                # the engine's lines are the reference's, record for record
                self.assertEqual(len(lines), len(records))
                for line, r, want in zip(lines, records, ints):
                    self.assertEqual(line, "%s;%d;%d" % (r.fen(), r.score, want))
                engine = np.array([int(line.rsplit(";", 1)[1]) for line in lines])
                fl, bound = float_model_and_bound(t, data)
                self.assertTrue((np.abs(fl - engine) <= bound).all(), t.buckets)
                self.assertGreater(len(set(engine.tolist())), len(engine) // 10, "the scores hardly vary")
                # one position by --fen
                run = subprocess.run([NETGEN, "score", "--net", path, "--fen", records[7].fen()],
                                     capture_output=True, text=True)
                self.assertEqual((run.returncode, run.stdout), (0, "%d\n" % ints[7]))
            # input the engine must refuse
            path = os.path.join(d, "net1.nnue")
            with open(path, "rb") as f:
                body = f.read()
            cut, bad = os.path.join(d, "cut.nnue"), os.path.join(d, "part.bin")
            with open(cut, "wb") as f:
                f.write(body[:-1])
            with open(SAMPLE, "rb") as f:
                with open(bad, "wb") as out:
                    out.write(f.read(64 + 5))
            with open(os.path.join(d, "net4.nnue"), "rb") as f:
                bucketed = bytearray(f.read())
            bucketed[48] = 5
            wrong_count = os.path.join(d, "five.nnue")
            with open(wrong_count, "wb") as f:
                f.write(bytes(bucketed))
            payload = len(bucketed) - 52
            refused = [
                (["--net", cut, "--records", SAMPLE], "--net %s refused: the file is %d bytes, its header says %d"
                 % (cut, len(body) - 1, len(body))),
                (["--net", wrong_count, "--records", SAMPLE], "payload size %d does not match hidden size 128 and 5 "
                 "output buckets (%d bytes)" % (payload, payload + 4 * 128 + 4)),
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
                whole = "".join(line + "\n" for line in lines_of[1][:2]) if bad in args else ""
                self.assertEqual((run.returncode, run.stdout), (1, whole), args)
                self.assertTrue(run.stderr.startswith("vorn_netgen: "), args)
                self.assertIn(message, run.stderr.splitlines()[0], args)

    def test_one_position_and_the_command_give_the_batch_scores(self):
        # every 50th record, openings to endgames, so that every bucket is met
        spread = list(netdata.read(SAMPLE))[::50]
        d = train.decode(np.fromfile(SAMPLE, dtype=np.uint8).reshape(-1, 32)[::50])
        for t in both():
            batch = nnue_eval.evaluate_batch(t.net, d.stm, d.other)
            for r, b in zip(spread, batch):
                self.assertEqual(nnue_eval.evaluate_fen(t.net, r.fen()), b, r.fen())
        t = Trained.get()
        records = list(netdata.read(SAMPLE))[:3]
        raw = np.fromfile(SAMPLE, dtype=np.uint8, count=3 * 32).reshape(-1, 32)
        d = train.decode(raw)
        batch = nnue_eval.evaluate_batch(t.net, d.stm, d.other)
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
            def run(name, seed, *more):
                out = os.path.join(d, name)
                subprocess.run([sys.executable, TRAINER, "--data", os.path.join(SOURCE, "tests", "train", "*.bin"),
                                "--out", out, "--epochs", "2", "--seed", str(seed), "--threads", "1", "--batch", "1024",
                                "--log", out + ".log"] + list(more), check=True, capture_output=True)
                with open(out, "rb") as f:
                    return f.read()

            first, again, other = run("a.nnue", 3), run("b.nnue", 3), run("c.nnue", 4)
            self.assertEqual(first, again)
            self.assertNotEqual(first, other)
            self.assertEqual(netfile.parse(first).buckets, 1)
            with open(os.path.join(d, "a.nnue.log")) as f:
                log = f.read()
            self.assertIn("epoch 2: train", log)
            self.assertIn("1 files, 4213 training positions, 0 validation", log)
            # the option asks for output buckets, which the file then holds
            bucketed = run("d.nnue", 3, "--output-buckets", "4", "--hidden", "64")
            self.assertEqual(netfile.parse(bucketed).buckets, 4)
            with open(os.path.join(d, "d.nnue.log")) as f:
                self.assertIn("hidden 64, 4 output buckets", f.read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
