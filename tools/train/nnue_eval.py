#!/usr/bin/env python3
"""The network's integer inference in Python, step for step as the engine
computes it (doc/network.md), for tests and for looking at a net by hand.

  nnue_eval.py NET --fen FEN           the score of the position, centipawns
                                       from the side to move's view
  nnue_eval.py NET --records FILE [--first N]
                                       one line a record: FEN;score;net's score

Each side's accumulator is b1 plus the W1 rows of the pieces as that side
sees them; a(x) = clamp(x, 0, QA)^2; with W2 and b2 those of the bucket the
number of pieces chooses, out = a(stm) . W2[:H] + a(other) . W2[H:], then
out / QA + b2, then out * SCALE / (QA * QB), both divisions toward zero as
C++ divides. All in exact integers (int64 holds every
intermediate of a legal position many times over).
"""

import argparse
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "netgen"))
import netfile  # noqa: E402

PIECES = "PNBRQK"


def div_trunc(a, b):
    """a / b rounded toward zero, for int64 arrays or ints, b > 0."""
    q = np.abs(a) // b
    return np.where(np.asarray(a) < 0, -q, q)


def parse_fen(fen):
    """(pieces [(square, colour, kind)], black to move) of a FEN's first two
    fields; ValueError when they are not a board with one king each."""
    fields = fen.split()
    if len(fields) < 2 or fields[1] not in ("w", "b"):
        raise ValueError("a FEN needs the board and the side to move (w or b)")
    ranks = fields[0].split("/")
    if len(ranks) != 8:
        raise ValueError("the board needs 8 ranks")
    pieces = []
    for r, text in enumerate(ranks):
        rank = 7 - r
        file = 0
        for c in text:
            if c.isdigit() and c != "0":
                file += int(c)
            elif c.upper() in PIECES:
                if file > 7:
                    raise ValueError("rank %d is longer than 8 squares" % (rank + 1))
                pieces.append((rank * 8 + file, 0 if c.isupper() else 1, PIECES.index(c.upper())))
                file += 1
            else:
                raise ValueError("%r is no piece" % c)
        if file != 8:
            raise ValueError("rank %d has %d squares, not 8" % (rank + 1, file))
    kings = [sum(1 for _, colour, kind in pieces if kind == 5 and colour == side) for side in (0, 1)]
    if kings != [1, 1] or len(pieces) > 32:
        raise ValueError("a position has one king each and at most 32 pieces")
    return pieces, fields[1] == "b"


def features(pieces, black_to_move):
    """The inputs of the side to move's half and of the other half."""
    halves = []
    for side in ((1, 0) if black_to_move else (0, 1)):
        halves.append([netfile.feature(side, colour, kind, sq) for sq, colour, kind in pieces])
    return halves


def evaluate_features(net, stm, other):
    """The score, centipawns, of one position given its two halves' inputs
    (one a piece)."""
    w1 = net.w1.astype(np.int64)
    b1 = net.b1.astype(np.int64)
    acc = [b1 + w1[list(f)].sum(axis=0) if len(f) else b1.copy() for f in (stm, other)]
    for a in acc:
        if a.min() < -32768 or a.max() > 32767:
            raise ValueError("an accumulator leaves int16")
    h = net.hidden
    bucket = int(netfile.output_bucket(len(stm), net.buckets))
    w2 = net.w2[bucket].astype(np.int64)
    act = [np.clip(a, 0, net.qa) ** 2 for a in acc]
    out = int((act[0] * w2[:h]).sum() + (act[1] * w2[h:]).sum())
    out = int(div_trunc(out, net.qa)) + int(net.b2[bucket])
    return int(div_trunc(out * net.scale, net.qa * net.qb))


def evaluate_batch(net, stm, other, pad=netfile.INPUTS):
    """The scores of many positions at once: stm and other (N, 32) arrays of
    inputs, pad where a position has no more pieces. The same arithmetic
    as evaluate_features, on arrays."""
    h = net.hidden
    # one more row of zeros for the absent pieces
    w1 = np.vstack([net.w1.astype(np.int64), np.zeros((1, h), dtype=np.int64)])
    b1 = net.b1.astype(np.int64)
    w2 = net.w2.astype(np.int64)
    b2 = net.b2.astype(np.int64)
    scores = np.empty(len(stm), dtype=np.int64)
    for at in range(0, len(stm), 256):
        s = np.asarray(stm[at:at + 256], dtype=np.int64)
        o = np.asarray(other[at:at + 256], dtype=np.int64)
        s = np.where(s == pad, netfile.INPUTS, s)
        o = np.where(o == pad, netfile.INPUTS, o)
        acc_s = b1 + w1[s].sum(axis=1)
        acc_o = b1 + w1[o].sum(axis=1)
        if min(acc_s.min(), acc_o.min()) < -32768 or max(acc_s.max(), acc_o.max()) > 32767:
            raise ValueError("an accumulator leaves int16")
        # each position's bucket by its number of pieces
        bucket = netfile.output_bucket((s != netfile.INPUTS).sum(axis=1), net.buckets)
        w = w2[bucket]
        out = (np.clip(acc_s, 0, net.qa) ** 2 * w[:, :h]).sum(axis=1) + (np.clip(acc_o, 0, net.qa) ** 2 * w[:, h:]).sum(axis=1)
        out = div_trunc(out, net.qa) + b2[bucket]
        scores[at:at + 256] = div_trunc(out * net.scale, net.qa * net.qb)
    return scores


def evaluate_fen(net, fen):
    pieces, black = parse_fen(fen)
    stm, other = features(pieces, black)
    return evaluate_features(net, stm, other)


def main(argv=None):
    ap = argparse.ArgumentParser(description="Scores positions with a network file, in integers as the engine does.")
    ap.add_argument("net")
    ap.add_argument("--fen")
    ap.add_argument("--records", help="a file of vorn_netgen's records")
    ap.add_argument("--first", type=int, default=0, help="only the first N records (0: all)")
    args = ap.parse_args(argv)
    if bool(args.fen) == bool(args.records):
        ap.error("give --fen or --records")
    try:
        net = netfile.read(args.net)
    except (OSError, ValueError) as e:
        sys.stderr.write("nnue_eval.py: %s: %s\n" % (args.net, e))
        return 1
    if args.fen:
        try:
            print(evaluate_fen(net, args.fen))
        except ValueError as e:
            sys.stderr.write("nnue_eval.py: %s\n" % e)
            return 1
        return 0
    import netdata
    try:
        for n, r in enumerate(netdata.read(args.records)):
            if args.first and n >= args.first:
                break
            stm, other = netdata.features(r)
            print("%s;%d;%d" % (r.fen(), r.score, evaluate_features(net, stm, other)))
    except (OSError, ValueError) as e:
        sys.stderr.write("nnue_eval.py: %s: %s\n" % (args.records, e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
