#!/usr/bin/env python3
"""Node counts of the signature searches with and without the hash table.

Reads the signature positions from search/signature.h, searches each to its
depth with the built vorn over UCI (a fresh table for every position), once
for every Hash size given, and prints the node counts side by side.

    bench/table_nodes.py [--engine build/vorn] [--hash 0 64]
"""

import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENTRY = re.compile(r'\{"([^"]+)", "([^"]+)", (\d+), (true|false)\}')


def positions():
    with open(os.path.join(ROOT, "search", "signature.h")) as f:
        return [(m[0], m[1], int(m[2]), m[3] == "true") for m in ENTRY.findall(f.read())]


def node_counts(engine, hash_mb, entries):
    p = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                         cwd="/tmp")
    def send(line):
        p.stdin.write(line + "\n")
        p.stdin.flush()
    def until(prefix):
        lines = []
        for line in p.stdout:
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines
        sys.exit("vorn ended early")
    send("uci")
    until("uciok")
    send("setoption name Hash value %d" % hash_mb)
    counts = []
    for name, fen, depth, chess960 in entries:
        send("setoption name UCI_Chess960 value %s" % ("true" if chess960 else "false"))
        send("ucinewgame")
        send("position fen " + fen)
        send("go depth %d" % depth)
        lines = until("bestmove")
        last = [l for l in lines if l.startswith("info depth %d " % depth) and " pv " in l][-1]
        counts.append(int(re.search(r" nodes (\d+) ", last).group(1)))
    send("quit")
    p.wait()
    return counts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "vorn"))
    ap.add_argument("--hash", type=int, nargs="+", default=[0, 64])
    args = ap.parse_args()
    entries = positions()
    columns = [node_counts(args.engine, h, entries) for h in args.hash]
    print("%-18s %5s" % ("position", "depth") + "".join("%14s" % ("Hash %d" % h) for h in args.hash) + "   ratio")
    for i, (name, _, depth, _) in enumerate(entries):
        row = [c[i] for c in columns]
        print("%-18s %5d" % (name, depth) + "".join("%14d" % n for n in row) +
              "   %5.2f" % (row[-1] / row[0] if row[0] else 0))
    totals = [sum(c) for c in columns]
    print("%-18s %5s" % ("total", "") + "".join("%14d" % n for n in totals) + "   %5.2f" % (totals[-1] / totals[0]))


if __name__ == "__main__":
    main()
