#!/usr/bin/env python3
"""Fits the win/draw/loss model of UCI_ShowWDL to games the engine played.

Reads PGN files whose moves are in coordinate notation (e2e4, e7e8q) with the
engine's score in each move's comment, as the match runner writes them
("{+0.35/12 0.123s}", "{book}" for book moves). Every scored move gives one
sample: the score in centipawns from the mover's side, the material on the
board before the move (pawn 1, knight and bishop 3, rook 5, queen 9, both
sides), and the game's result from the mover's side.

The model:  win  = 1 / (1 + exp(-(score - a(m)) / b(m)))
            loss = 1 / (1 + exp(-(-score - a(m)) / b(m)))
            draw = 1 - win - loss
with a and b polynomials of degree 2 in x = m / 58, fitted by maximum
likelihood (Newton's method) on the games of the training share; the games
left out (chosen with a fixed seed) give the error figures. Writes the
coefficients into a C++ source file the engine compiles.

    python3 tools/fit_wdl.py --out search/wdl_params.cpp GAMES.pgn [...]
"""
import argparse
import math
import random
import re
import sys

import pgn

VALUE = {'p': 1, 'n': 3, 'b': 3, 'r': 5, 'q': 9, 'k': 0}
START = ("rnbqkbnr", "pppppppp", "", "", "", "", "PPPPPPPP", "RNBQKBNR")
SCORE = re.compile(r'^([+-]?)(\d+\.\d+)/\d+')


def start_board():
    board = {}
    for r, row in enumerate(START):
        for f, c in enumerate(row):
            board[(f, 7 - r)] = c
    return board


def square(t):
    return (ord(t[0]) - 97, int(t[1]) - 1)


def material(board):
    return sum(VALUE[c.lower()] for c in board.values())


def play(board, mv):
    a, b = square(mv[0:2]), square(mv[2:4])
    piece = board.pop(a, None)
    if piece is None:
        raise ValueError("no piece on " + mv[0:2])
    if piece in 'Pp' and a[0] != b[0] and b not in board:
        board.pop((b[0], a[1]), None)  # en passant
    if piece in 'Kk' and abs(a[0] - b[0]) == 2:
        rook_from = (7 if b[0] > a[0] else 0, a[1])
        rook_to = ((a[0] + b[0]) // 2, a[1])
        board[rook_to] = board.pop(rook_from)
    if len(mv) == 5:
        piece = mv[4].upper() if piece.isupper() else mv[4].lower()
    board[b] = piece


def games(path):
    """Yields (result, [(score_cp, material, mover) ...]) for each finished game."""
    for game in pgn.read_file(path):
        if game.result() is None or not game.from_start():
            continue  # only finished games from the start position are replayed
        result = {'1-0': 1, '0-1': -1, '1/2-1/2': 0}[game.result()]
        board = start_board()
        mover = 1
        samples = []
        try:
            for kind, text in game.tokens():
                if kind == 'move':
                    pending = (material(board), mover)
                    play(board, text)
                    mover = -mover
                    last = pending
                else:
                    s = SCORE.match(text.strip())
                    if s:
                        cp = round(float(s.group(2)) * 100) * (-1 if s.group(1) == '-' else 1)
                        samples.append((cp, last[0], last[1]))
        except (ValueError, KeyError, UnboundLocalError):
            continue
        yield result, samples


def sigmoid(z):
    if z >= 0:
        return 1.0 / (1.0 + math.exp(-z))
    e = math.exp(z)
    return e / (1.0 + e)


def poly(c, x):
    return c[0] + c[1] * x + c[2] * x * x


def probabilities(params, score, m):
    x = min(max(m, 17), 78) / 58.0
    a, b = poly(params[0:3], x), poly(params[3:6], x)
    b = max(b, 1.0)
    w = sigmoid((score - a) / b)
    l = sigmoid((-score - a) / b)
    return w, max(1.0 - w - l, 1e-12), l


def neg_log_likelihood(params, bins):
    total = 0.0
    for (score, m), counts in bins.items():
        p = probabilities(params, score, m)
        for k in range(3):
            if counts[k]:
                total -= counts[k] * math.log(max(p[k], 1e-12))
    return total


def gradient(params, bins, h=1e-4):
    base = neg_log_likelihood(params, bins)
    g = []
    for i in range(len(params)):
        q = list(params)
        step = h * max(1.0, abs(q[i]))
        q[i] += step
        g.append((neg_log_likelihood(q, bins) - base) / step)
    return base, g


def solve(A, y):
    n = len(y)
    M = [row[:] + [y[i]] for i, row in enumerate(A)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(M[r][c]))
        M[c], M[p] = M[p], M[c]
        if abs(M[c][c]) < 1e-18:
            return None
        for r in range(n):
            if r != c:
                f = M[r][c] / M[c][c]
                for k in range(c, n + 1):
                    M[r][k] -= f * M[c][k]
    return [M[i][n] / M[i][i] for i in range(n)]


def fit(bins, params):
    """Newton's method on the negative log-likelihood, the Hessian from
    differences of the gradient, each step halved until it improves."""
    for it in range(40):
        f0, g = gradient(params, bins)
        H = []
        for i in range(len(params)):
            q = list(params)
            step = 1e-3 * max(1.0, abs(q[i]))
            q[i] += step
            _, gi = gradient(q, bins)
            H.append([(gi[j] - g[j]) / step for j in range(len(params))])
        H = [[(H[i][j] + H[j][i]) / 2 for j in range(len(params))] for i in range(len(params))]
        d = solve(H, [-x for x in g])
        if d is None:
            break
        t = 1.0
        while t > 1e-6:
            q = [params[i] + t * d[i] for i in range(len(params))]
            if neg_log_likelihood(q, bins) < f0:
                break
            t /= 2
        if t <= 1e-6:
            break
        improvement = f0 - neg_log_likelihood(q, bins)
        params = q
        print("  step %d: -log L %.1f" % (it, f0 - improvement), file=sys.stderr)
        if improvement < 1e-3:
            break
    return params


def errors(params, samples):
    """Mean log-loss and mean Brier score (three outcomes) of the samples."""
    ll = brier = 0.0
    for score, m, outcome in samples:
        p = probabilities(params, score, m)
        k = {1: 0, 0: 1, -1: 2}[outcome]
        ll -= math.log(max(p[k], 1e-12))
        brier += sum((p[j] - (1.0 if j == k else 0.0)) ** 2 for j in range(3))
    return ll / len(samples), brier / len(samples)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('pgn', nargs='+')
    ap.add_argument('--out', required=True)
    ap.add_argument('--seed', type=int, default=23)
    ap.add_argument('--held-out', type=float, default=0.2)
    ap.add_argument('--name', default='WDL_CLASSIC')
    args = ap.parse_args()

    rng = random.Random(args.seed)
    train, test = [], []
    n_games = [0, 0]
    for path in args.pgn:
        for result, samples in games(path):
            held = rng.random() < args.held_out
            n_games[held] += 1
            rows = [(s, m, result * mover) for s, m, mover in samples if abs(s) < 100000]
            (test if held else train).extend(rows)
    bins = {}
    for score, m, outcome in train:
        key = (max(-2000, min(2000, score)), m)
        c = bins.setdefault(key, [0, 0, 0])
        c[{1: 0, 0: 1, -1: 2}[outcome]] += 1
    print("%d training games (%d positions, %d bins), %d held out (%d positions)"
          % (n_games[0], len(train), len(bins), n_games[1], len(test)), file=sys.stderr)
    params = fit(bins, [100.0, 0.0, 0.0, 100.0, 0.0, 0.0])

    ll, brier = errors(params, test)
    # the same figures for a model that knows only the outcomes' shares
    counts = [0, 0, 0]
    for _, _, o in train:
        counts[{1: 0, 0: 1, -1: 2}[o]] += 1
    shares = [c / len(train) for c in counts]
    base_ll = -sum(math.log(shares[{1: 0, 0: 1, -1: 2}[o]]) for _, _, o in test) / len(test)
    base_brier = sum(sum((shares[j] - (1.0 if j == {1: 0, 0: 1, -1: 2}[o] else 0.0)) ** 2
                         for j in range(3)) for _, _, o in test) / len(test)
    report = ("held-out log-loss %.4f (outcome shares alone %.4f), Brier %.4f (%.4f)"
              % (ll, base_ll, brier, base_brier))
    print(report)

    with open(args.out, 'w') as f:
        f.write("// Written by tools/fit_wdl.py (seed %d) from %d games (%d positions);\n"
                "// do not edit by hand. On %d positions of %d games left out of the fit:\n"
                "// %s.\n"
                % (args.seed, n_games[0], len(train), len(test), n_games[1], report))
        f.write('#include "search/wdl_model.h"\n\n')
        f.write("extern const wdl_params %s = {{%.6f, %.6f, %.6f}, {%.6f, %.6f, %.6f}};\n"
                % ((args.name,) + tuple(params)))


if __name__ == '__main__':
    main()
