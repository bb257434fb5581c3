#!/usr/bin/env python3
"""Start positions for a match in the endgame: from each game of the PGNs
given (moves in coordinate notation with the engine's score in the comments,
as tools/fit_wdl.py reads them), the first position with no more than
--max-pieces pieces (kings included) and at least --min-pieces, where the
engine's score for the side to move was within --max-score centipawns; one
position per game, no position twice, shuffled with a fixed seed, written as
EPD.

    python3 tools/endgame_openings.py --out endgames/endgames.epd GAMES.pgn
"""
import argparse
import os
import random

import pgn
from fit_wdl import SCORE, play, start_board


def fen_of(board, mover):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            c = board.get((f, r))
            if c is None:
                empty += 1
            else:
                row += (str(empty) if empty else "") + c
                empty = 0
        rows.append(row + (str(empty) if empty else ""))
    # few pieces are left: castling and en passant are given up
    return "/".join(rows) + (" w" if mover == 1 else " b") + " - -"


def positions(path, lo, hi, max_score):
    """Yields, for each game from the start position, the first position of
    lo..hi pieces whose score for the side to move is within max_score."""
    for game in pgn.read_file(path):
        if 'FEN' in game.tags or 'Result' not in game.tags:
            continue
        board, mover, before = start_board(), 1, None
        try:
            for kind, text in game.tokens():
                if kind == 'move':
                    before = (fen_of(board, mover), len(board))
                    play(board, text)
                    mover = -mover
                    continue
                s = SCORE.match(text.strip())
                if not s or before is None or not lo <= before[1] <= hi:
                    continue
                if round(float(s.group(2)) * 100) <= max_score:
                    yield before[0]
                    break
        except (ValueError, KeyError):
            continue


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('pgn', nargs='+')
    ap.add_argument('--out', required=True)
    ap.add_argument('--min-pieces', type=int, default=6)
    ap.add_argument('--max-pieces', type=int, default=8)
    ap.add_argument('--max-score', type=int, default=300)
    ap.add_argument('--seed', type=int, default=23)
    args = ap.parse_args()
    seen, out = set(), []
    for path in args.pgn:
        for fen in positions(path, args.min_pieces, args.max_pieces, args.max_score):
            if fen not in seen:
                seen.add(fen)
                out.append(fen)
    random.Random(args.seed).shuffle(out)
    os.makedirs(os.path.dirname(args.out) or '.', exist_ok=True)
    with open(args.out, 'w') as f:
        for fen in out:
            f.write(fen + "\n")
    print("%d positions written to %s" % (len(out), args.out))


if __name__ == '__main__':
    main()
