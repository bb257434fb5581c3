#!/usr/bin/env python3
"""Blends labelled positions again with another share of the game result,
without asking Stockfish again.

label.py writes label = w * result + (1 - w) * probability. From that label
and the result (in the positions file label.py read) the probability comes
back, and the new label is w2 * result + (1 - w2) * probability:
    tools/datagen/reblend.py POSITIONS.txt LABELLED.txt OUT.txt --from W --to W2 [--every N]
POSITIONS.txt holds the "FEN;result" lines label.py was given, LABELLED.txt
what it wrote (with --every N, as label.py was run); OUT.txt gets
"FEN;label" lines, the labels written as label.py writes them.
"""
import argparse
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("positions")
    ap.add_argument("labelled")
    ap.add_argument("output")
    ap.add_argument("--from", dest="w_from", type=float, required=True)
    ap.add_argument("--to", dest="w_to", type=float, required=True)
    ap.add_argument("--every", type=int, default=1)
    args = ap.parse_args()
    if not 0 <= args.w_from < 1 or not 0 <= args.w_to <= 1:
        print("reblend.py: --from must be in [0, 1), --to in [0, 1]", file=sys.stderr)
        return 2
    with open(args.positions) as f:
        results = [l.strip() for l in f if ";" in l][::max(1, args.every)]
    with open(args.labelled) as f:
        labelled = [l.strip() for l in f if ";" in l]
    if len(results) != len(labelled):
        print("reblend.py: %d positions but %d labels" % (len(results), len(labelled)), file=sys.stderr)
        return 1
    with open(args.output, "w") as out:
        for k, (a, b) in enumerate(zip(results, labelled)):
            fen, result = a.rsplit(";", 1)
            fen_b, label = b.rsplit(";", 1)
            if fen != fen_b:
                print("reblend.py: line %d: another position in the labels" % (k + 1), file=sys.stderr)
                return 1
            r = float(result)
            probability = (float(label) - args.w_from * r) / (1 - args.w_from)
            out.write("%s;%.4f\n" % (fen, args.w_to * r + (1 - args.w_to) * probability))
    print("%d positions blended again: weight of the result %.2f, was %.2f" % (len(results), args.w_to, args.w_from))
    return 0


if __name__ == "__main__":
    sys.exit(main())
