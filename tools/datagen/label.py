#!/usr/bin/env python3
"""Labels positions with Stockfish's view as well as the game's result.

Reads "FEN;result" lines (as vorn_extract writes them), asks Stockfish for its
score of each position at a fixed number of nodes, turns the score into a win
probability for White, and writes "FEN;label" with the label the weighted
mean of that probability and the result:
    label = weight * result + (1 - weight) * probability
    tools/datagen/label.py IN.txt OUT.txt [--nodes 5000] [--weight 0.5] [--every 1]
                           [--processes 4] [--stockfish /usr/games/stockfish]
With --every N only the first of every N positions is labelled and written
(the first, the N+1st, ...), for a smaller set from the same games.
The same input, nodes and processes give the same output: each process
searches its positions in order from a fresh hash table ("ucinewgame").
"""
import argparse
import subprocess
import sys
import threading


def win_probability(cp):
    """A centipawn score from White's side as White's chance, on the usual
    logistic scale of 400 centipawns to a factor of ten."""
    return 1.0 / (1.0 + 10.0 ** (-cp / 400.0))


class Stockfish:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 16")
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def wait_for(self, word):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended")
            if line.startswith(word):
                return line

    def score(self, fen, nodes):
        """Stockfish's score in centipawns from the side to move; mates as +-3000."""
        self.send("position fen " + fen)
        self.send("go nodes %d" % nodes)
        score = 0
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended")
            if line.startswith("bestmove"):
                return score
            words = line.split()
            if "score" in words:
                i = words.index("score")
                kind, value = words[i + 1], int(words[i + 2])
                score = value if kind == "cp" else (3000 if value > 0 else -3000)

    def close(self):
        self.send("quit")
        self.p.wait()


def label_part(lines, out, args):
    sf = Stockfish(args.stockfish)
    sf.send("ucinewgame")
    for k, line in enumerate(lines):
        fen, result = line.rsplit(";", 1)
        cp = sf.score(fen, args.nodes)
        if fen.split()[1] == "b":
            cp = -cp
        label = args.weight * float(result) + (1 - args.weight) * win_probability(cp)
        out[k] = "%s;%.4f" % (fen, label)
    sf.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("input")
    ap.add_argument("output")
    ap.add_argument("--nodes", type=int, default=5000)
    ap.add_argument("--weight", type=float, default=0.5)
    ap.add_argument("--processes", type=int, default=4)
    ap.add_argument("--every", type=int, default=1)
    ap.add_argument("--stockfish", default="/usr/games/stockfish")
    args = ap.parse_args()
    with open(args.input) as f:
        lines = [l.strip() for l in f if ";" in l]
    lines = lines[::max(1, args.every)]
    n = max(1, args.processes)
    parts = [lines[i::n] for i in range(n)]
    outs = [[None] * len(p) for p in parts]
    threads = [threading.Thread(target=label_part, args=(parts[i], outs[i], args)) for i in range(n)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    with open(args.output, "w") as f:
        for k in range(len(lines)):
            f.write(outs[k % n][k // n] + "\n")
    print("%d positions labelled at %d nodes, weight of the result %.2f" % (len(lines), args.nodes, args.weight))


if __name__ == "__main__":
    sys.exit(main())
