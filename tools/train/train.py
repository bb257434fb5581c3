#!/usr/bin/env python3
"""Trains the evaluation network of Search Modern on the records vorn_netgen
writes and exports it in the engine's file format (doc/network.md,
doc/network-training.md).

  train.py --data GLOB [--data GLOB ...] --out FILE [--epochs N] [--hidden H]
           [--output-buckets N] [--lambda L] [--seed S] [--threads T] [--k K]
           [--batch B] [--lr R] [--val-every V] [--log FILE]

The model is the integer network of the file in floating point: two
accumulators b1 + sum of W1 over the active inputs, squared clipped ReLU
clamp(x, 0, 1)^2, one output a(stm) . W2[:H] + a(other) . W2[H:] + b2, times
SCALE in centipawns. With N output buckets there are N sets of W2 and b2,
and each position is scored by the set of its bucket, chosen by its number
of pieces (netfile.output_bucket). Loss: mean squared error of
sigmoid(score / K) against lambda * sigmoid(search score / K) + (1 - lambda)
* result (0, 0.5, 1 for the side to move's loss, draw, win). Adam with a cosine learning-rate decay;
after every step W1, b1 and W2 are clamped to +-1.98 so that the quantised
network cannot overflow int16. The same data, seed and settings give the
same file (the batches, the initial weights and the split come from the
seed; torch runs its deterministic kernels).

Needs PyTorch and numpy (Debian's python3-torch).
"""

import argparse
import glob
import math
import os
import sys
import time

import numpy as np
import torch

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import netfile  # noqa: E402

RECORD_BYTES = 32
PAD = netfile.INPUTS  # the index of an absent piece: a row of zeros
# one block in val_every of each file's blocks of BLOCK records is held out
# for validation: whole stretches of games, so that the held-out positions
# are not neighbours of trained ones from the same game
BLOCK = 1024


class Data:
    """Positions as arrays: the active inputs of the side to move's half and
    of the other half (PAD where no piece), the search's score and the
    result (0 loss, 1 draw, 2 win), all from the side to move's view, and
    the number of pieces on the board, kings included."""

    def __init__(self, stm, other, score, result, pieces):
        self.stm, self.other, self.score, self.result, self.pieces = stm, other, score, result, pieces

    def __len__(self):
        return len(self.score)

    def take(self, index):
        return Data(self.stm[index], self.other[index], self.score[index], self.result[index], self.pieces[index])


def decode(raw):
    """Data from an (N, 32) uint8 array of records; ValueError naming the
    first record (counted from 0) that breaks the layout."""
    n = raw.shape[0]
    bits = np.unpackbits(raw[:, :8], axis=1, bitorder="little")  # bit s: square s
    counts = bits.sum(axis=1, dtype=np.int64)
    codes = np.empty((n, 32), dtype=np.uint8)
    codes[:, 0::2] = raw[:, 8:24] & 15
    codes[:, 1::2] = raw[:, 8:24] >> 4
    bad = counts > 32
    rows, squares = np.nonzero(bits)  # row-major: each row's squares ascending
    starts = np.concatenate(([0], np.cumsum(counts)[:-1]))
    k = np.arange(len(rows)) - starts[rows]
    k = np.minimum(k, 31)
    code = codes[rows, k]
    colour = (code >> 3).astype(np.int64)
    kind = (code & 7).astype(np.int64)
    bad |= np.bincount(rows[kind > 5], minlength=n) > 0
    bad |= np.bincount(rows[code > 13], minlength=n) > 0
    white_kings = np.bincount(rows[(kind == 5) & (colour == 0)], minlength=n)
    black_kings = np.bincount(rows[(kind == 5) & (colour == 1)], minlength=n)
    bad |= (white_kings != 1) | (black_kings != 1)
    # the codes behind the last piece are zero
    beyond = np.arange(32)[None, :] >= counts[:, None]
    bad |= ((codes != 0) & beyond).any(axis=1)
    flags = raw[:, 26]
    bad |= (flags & 0x80 != 0) | (flags & 3 > 2)
    if bad.any():
        raise ValueError("record %d breaks the layout" % int(np.argmax(bad)))
    black = (flags >> 2 & 1).astype(np.int64)
    sq = squares.astype(np.int64)
    stm = np.full((n, 32), PAD, dtype=np.int16)
    other = np.full((n, 32), PAD, dtype=np.int16)
    for target, persp in ((stm, black[rows]), (other, 1 - black[rows])):
        index = np.where(colour == persp, 0, 384) + 64 * kind + np.where(persp == 0, sq, sq ^ 56)
        target[rows, k] = index
    score = raw[:, 24:26].copy().view("<i2").reshape(n).astype(np.float32)
    result = (flags & 3).astype(np.float32)
    return Data(stm, other, score, result, counts.astype(np.uint8))


def expand(patterns):
    paths = []
    for p in patterns:
        found = sorted(glob.glob(p))
        if not found:
            raise ValueError("no file matches %s" % p)
        paths.extend(found)
    return paths


def load(paths, val_every, log=None, block=BLOCK):
    """(training Data, validation Data) of the whole records of the files
    (a piece of a record at a file's end, left by a writer still running,
    is passed over); every val_every-th block of `block` records of each file
    is validation, none when val_every is 0."""
    train_parts, val_parts = [], []
    total = 0
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        n = len(data) // RECORD_BYTES
        raw = np.frombuffer(data, dtype=np.uint8, count=n * RECORD_BYTES).reshape(n, RECORD_BYTES)
        try:
            d = decode(raw)
        except ValueError as e:
            raise ValueError("%s: %s" % (path, e))
        total += n
        index = np.arange(n) // block
        held = (index % val_every == val_every - 1) if val_every else np.zeros(n, dtype=bool)
        train_parts.append(d.take(~held))
        val_parts.append(d.take(held))
        if log:
            log("read %s: %d positions" % (path, n))

    def join(parts):
        return Data(np.concatenate([p.stm for p in parts]), np.concatenate([p.other for p in parts]),
                    np.concatenate([p.score for p in parts]), np.concatenate([p.result for p in parts]),
                    np.concatenate([p.pieces for p in parts]))

    return join(train_parts), join(val_parts)


class Model(torch.nn.Module):
    """The float network: W1 as an embedding bag (row PAD stays zero), the
    accumulators' bias b1, the output weights W2 ([buckets][2H] laid out flat,
    each bucket the side to move's half first) and biases b2 [buckets];
    forward gives centipawns."""

    def __init__(self, hidden, seed, buckets=1):
        super().__init__()
        g = torch.Generator().manual_seed(seed)
        self.hidden = hidden
        self.buckets = buckets
        self.w1 = torch.nn.EmbeddingBag(netfile.INPUTS + 1, hidden, mode="sum", padding_idx=PAD)
        with torch.no_grad():
            self.w1.weight.copy_(torch.rand(netfile.INPUTS + 1, hidden, generator=g) * 0.2 - 0.1)
            self.w1.weight[PAD].zero_()
        self.b1 = torch.nn.Parameter(torch.rand(hidden, generator=g) * 0.2)
        bound = 1.0 / math.sqrt(2 * hidden)
        # every bucket starts as the same output layer, the net as one of a
        # single output, from which each bucket learns its own: on 300,000
        # positions this learnt faster than buckets drawn one by one
        self.w2 = torch.nn.Parameter(((torch.rand(2 * hidden, generator=g) * 2 - 1) * bound).repeat(buckets))
        self.b2 = torch.nn.Parameter(torch.zeros(buckets))

    def forward(self, stm, other, bucket=None):
        """The scores of a batch; bucket, a tensor of each position's output
        bucket, is needed with more than one bucket."""
        a = torch.clamp(self.w1(stm) + self.b1, 0.0, 1.0) ** 2
        b = torch.clamp(self.w1(other) + self.b1, 0.0, 1.0) ** 2
        h = self.hidden
        if self.buckets == 1:
            # one output layer: the products with W2 as it is; the gathered
            # form below rounds differently and would change the file that
            # a seed gives
            return (a @ self.w2[:h] + b @ self.w2[h:] + self.b2) * netfile.SCALE
        # each position's own output weights, gathered: faster on the CPU
        # than every bucket's output of every position and a choice among them
        w2 = self.w2.view(self.buckets, 2 * h)[bucket]
        return ((a * w2[:, :h]).sum(1) + (b * w2[:, h:]).sum(1) + self.b2[bucket]) * netfile.SCALE

    def clamp_weights(self):
        with torch.no_grad():
            for p in (self.w1.weight, self.b1, self.w2):
                p.clamp_(-netfile.WEIGHT_LIMIT, netfile.WEIGHT_LIMIT)

    def quantise(self):
        """The network as the file holds it: each float weight rounded to
        the nearest multiple of its quantum (W1, b1: 1/QA; W2: 1/QB; b2:
        1/(QA * QB)), after the clamp that keeps them inside int16."""
        lim = netfile.WEIGHT_LIMIT
        w1 = self.w1.weight.detach().double()[:netfile.INPUTS].clamp(-lim, lim)
        b1 = self.b1.detach().double().clamp(-lim, lim)
        w2 = self.w2.detach().double().clamp(-lim, lim)
        qa, qb = netfile.QA, netfile.QB
        return netfile.Net(torch.round(w1 * qa).numpy().astype(np.int16),
                           torch.round(b1 * qa).numpy().astype(np.int16),
                           torch.round(w2 * qb).numpy().astype(np.int16).reshape(self.buckets, 2 * self.hidden),
                           [int(round(float(b) * qa * qb)) for b in self.b2.detach().double()])

    def bucket_of(self, pieces):
        """The output buckets, as a tensor, of positions of these numbers of
        pieces (None with one bucket, which needs none)."""
        if self.buckets == 1:
            return None
        return torch.from_numpy(netfile.output_bucket(pieces, self.buckets))


def targets(score, result, lam, k):
    return lam * torch.sigmoid(score / k) + (1.0 - lam) * result * 0.5


def loss_of(model, data, lam, k, batch=65536):
    """The mean loss over data (no gradient), lam the blend of the target."""
    if len(data) == 0:
        return float("nan")
    total = 0.0
    with torch.no_grad():
        for at in range(0, len(data), batch):
            stm = torch.from_numpy(data.stm[at:at + batch].astype(np.int64))
            other = torch.from_numpy(data.other[at:at + batch].astype(np.int64))
            score = torch.from_numpy(data.score[at:at + batch])
            result = torch.from_numpy(data.result[at:at + batch])
            out = model(stm, other, model.bucket_of(data.pieces[at:at + batch]))
            total += float(((torch.sigmoid(out / k) - targets(score, result, lam, k)) ** 2).sum())
    return total / len(data)


def fit_k(data, low=100.0, high=1000.0):
    """The K for which sigmoid(search score / K) best predicts the results
    (least squares, golden-section search): the engine's centipawns on the
    scale of the game's outcome."""
    every = max(1, len(data) // 200000)  # 200,000 positions are plenty
    score = torch.from_numpy(data.score[::every]).double()
    result = torch.from_numpy(data.result[::every]).double() * 0.5

    def err(k):
        return float(((torch.sigmoid(score / k) - result) ** 2).mean())

    phi = (math.sqrt(5) - 1) / 2
    a, b = low, high
    c, d = b - phi * (b - a), a + phi * (b - a)
    for _ in range(60):
        if err(c) < err(d):
            b = d
        else:
            a = c
        c, d = b - phi * (b - a), a + phi * (b - a)
    return (a + b) / 2


def train(data, val, hidden=256, epochs=10, lam=1.0, k=400.0, seed=1, batch=16384, lr=1e-3, final_lr=1e-5,
          log=print, after_epoch=None, buckets=1):
    """Fits a Model of `buckets` output buckets to data; returns (model,
    history), history one (epoch, train loss, validation loss, seconds) an
    epoch, epoch 0 before any step. after_epoch(model, epoch), when given,
    runs after each epoch."""
    torch.manual_seed(seed)
    model = Model(hidden, seed, buckets)
    opt = torch.optim.Adam(model.parameters(), lr=lr)
    n = len(data)
    steps_per_epoch = max(1, (n + batch - 1) // batch)
    total_steps = steps_per_epoch * epochs
    rng = np.random.Generator(np.random.PCG64(seed))
    history = []
    start = time.time()
    t0 = loss_of(model, data, lam, k)
    v0 = loss_of(model, val, lam, k)
    history.append((0, t0, v0, 0.0))
    log("epoch 0: train %.6f val %.6f" % (t0, v0))
    step = 0
    for epoch in range(1, epochs + 1):
        order = rng.permutation(n)
        seen, total = 0, 0.0
        for at in range(0, n, batch):
            index = order[at:at + batch]
            stm = torch.from_numpy(data.stm[index].astype(np.int64))
            other = torch.from_numpy(data.other[index].astype(np.int64))
            score = torch.from_numpy(data.score[index])
            result = torch.from_numpy(data.result[index])
            # cosine decay from lr to final_lr over the whole run
            rate = final_lr + (lr - final_lr) * 0.5 * (1 + math.cos(math.pi * step / total_steps))
            for group in opt.param_groups:
                group["lr"] = rate
            out = model(stm, other, model.bucket_of(data.pieces[index]))
            loss = ((torch.sigmoid(out / k) - targets(score, result, lam, k)) ** 2).mean()
            opt.zero_grad(set_to_none=True)
            loss.backward()
            opt.step()
            model.clamp_weights()
            total += float(loss) * len(index)
            seen += len(index)
            step += 1
        v = loss_of(model, val, lam, k)
        elapsed = time.time() - start
        history.append((epoch, total / seen, v, elapsed))
        log("epoch %d: train %.6f val %.6f lr %.2e %.1f s (%.0f positions/s)" %
            (epoch, total / seen, v, rate, elapsed, epoch * n / elapsed if elapsed > 0 else 0.0))
        if after_epoch:
            after_epoch(model, epoch)
    return model, history


def main(argv=None):
    ap = argparse.ArgumentParser(description="Trains the evaluation network and writes its file.")
    ap.add_argument("--data", action="append", required=True, help="a file or glob of records (repeatable)")
    ap.add_argument("--out", required=True)
    ap.add_argument("--epochs", type=int, default=10)
    ap.add_argument("--hidden", type=int, default=256)
    ap.add_argument("--output-buckets", dest="buckets", type=int, default=1,
                    help="output layers, one for each share of the pieces on the board (1 to %d)" %
                    netfile.BUCKETS_MAX)
    ap.add_argument("--lambda", dest="lam", type=float, default=1.0,
                    help="the search score's share of the target, the result's is 1 - lambda")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--k", default="180", help="the sigmoid's scale in centipawns, or 'fit' to fit it to the data")
    ap.add_argument("--batch", type=int, default=4096)
    ap.add_argument("--lr", type=float, default=1e-3)
    ap.add_argument("--final-lr", type=float, default=1e-5)
    ap.add_argument("--val-every", type=int, default=20,
                    help="hold out one block of records in this many (0: none)")
    ap.add_argument("--log", help="also write the log to this file")
    args = ap.parse_args(argv)
    if not netfile.hidden_allowed(args.hidden):
        ap.error("--hidden must be %d to %d in steps of %d" % (netfile.HIDDEN_MIN, netfile.HIDDEN_MAX,
                                                              netfile.HIDDEN_STEP))
    if not 1 <= args.buckets <= netfile.BUCKETS_MAX:
        ap.error("--output-buckets must be 1 to %d" % netfile.BUCKETS_MAX)
    if args.epochs < 1 or args.threads < 1 or args.batch < 1 or not 0.0 <= args.lam <= 1.0 or args.val_every < 0:
        ap.error("--epochs, --threads and --batch must be positive, --lambda 0 to 1, --val-every 0 or more")
    if args.log and os.path.dirname(os.path.abspath(args.log)):
        os.makedirs(os.path.dirname(os.path.abspath(args.log)), exist_ok=True)
    log_file = open(args.log, "w") if args.log else None

    def log(line):
        print(line, flush=True)
        if log_file:
            log_file.write(line + "\n")
            log_file.flush()

    log("train.py " + " ".join(sys.argv[1:] if argv is None else argv))
    torch.set_num_threads(args.threads)
    torch.use_deterministic_algorithms(True)
    try:
        paths = expand(args.data)
        data, val = load(paths, args.val_every, log)
    except (OSError, ValueError) as e:
        sys.stderr.write("train.py: %s\n" % e)
        return 1
    if len(data) == 0:
        sys.stderr.write("train.py: no positions to train on\n")
        return 1
    k = fit_k(data) if args.k == "fit" else float(args.k)
    if not k > 0:
        ap.error("--k must be positive")
    log("%d files, %d training positions, %d validation; hidden %d, %d output buckets, lambda %g, K %.1f, seed %d, "
        "%d threads, batch %d, lr %g to %g, %d epochs" %
        (len(paths), len(data), len(val), args.hidden, args.buckets, args.lam, k, args.seed, args.threads, args.batch,
         args.lr, args.final_lr, args.epochs))
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)

    def save(model, epoch):
        # each epoch's net replaces the last one whole, so that a run stopped
        # early leaves the net of its last finished epoch
        part = args.out + ".part"
        size = model.quantise().write(part)
        os.replace(part, args.out)
        return size

    model, history = train(data, val, args.hidden, args.epochs, args.lam, k, args.seed, args.batch, args.lr,
                           args.final_lr, log, save, args.buckets)
    for ref in (0.0, 1.0):
        log("validation loss against lambda %g: %.6f" % (ref, loss_of(model, val, ref, k)))
    log("wrote %s (%d bytes)" % (args.out, os.path.getsize(args.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
