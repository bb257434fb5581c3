#!/usr/bin/env python3
"""Makes the tactics suite (doc/tactics.md): positions from the engine's own
games, kept where an oracle engine (Stockfish, through UCI) finds one move
clearly better than every other, written as an EPD with the move in SAN.

The rule, for a position reached after a game's first --min-ply plies:
- not in check, at least three legal moves and at least --min-men men on the
  board; each position (its four EPD fields) once;
- the oracle, at --depth with MultiPV 2, gives a best move at least --margin
  centipawns above the second, the best's score within +-(--max-eval) (the
  game is not decided yet); or the best is a mate in at most --mate-max
  moves and the second no mate and below --max-eval: the mate class;
- the same again at --verify-depth, with the same best move;
- the best move is no plain recapture (a capture on the square where the
  opponent's last move captured) and no retreat of an attacked piece (a move
  without a capture of a piece attacked by a smaller one or undefended, to a
  square no piece of the opponent attacks): those the engine finds without
  looking;
- the moves are sorted into classes: mate; sacrifice (the moved piece lands
  where the opponent attacks it, undefended or by something smaller, and is
  worth more than what it took); quiet (no capture or promotion, checks
  included); capture (captures and promotions). Captures fill at most
  --capture-share of the suite and mates at most --mate-share, and moves the
  oracle's first line holds from depth 1 on at most --easy-share, so that
  the suite is not only taking what hangs.
Games are read in a seeded random order, --per-game positions of each at
seeded random plies, until --count positions are kept."""
import argparse
import glob
import os
import random
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
import board as chessboard  # noqa: E402
import epd  # noqa: E402
import pgn  # noqa: E402
from uci_engine import Engine, EngineError  # noqa: E402

MATE = 100000


def san_moves(body):
    """The SAN moves of a game's move text: comments, variations, NAGs, move
    numbers and the result taken out."""
    text = re.sub(r"\{[^}]*\}", " ", body)
    text = re.sub(r";[^\n]*", " ", text)
    while True:
        stripped = re.sub(r"\([^()]*\)", " ", text)
        if stripped == text:
            break
        text = stripped
    moves = []
    for tok in text.split():
        tok = re.sub(r"^\d+\.+", "", tok)
        if not tok or tok.startswith("$") or tok in ("1-0", "0-1", "1/2-1/2", "*"):
            continue
        moves.append(tok)
    return moves


def positions_of(game):
    """(board before the move, the move made, whether it captured) for each ply
    of the game as far as its moves are legal."""
    fen = game.tags.get("FEN")
    b = chessboard.Board(fen) if fen else chessboard.Board()
    out = []
    for san in san_moves(game.body):
        try:
            move = b.parse_san(san)
        except ValueError:
            break
        out.append((b.copy(), move))
        b.push(move)
    return out


def score_value(kind, value):
    """A comparable number: centipawns, or MATE less the distance for a mate."""
    if kind == "cp":
        return value
    return MATE - value if value > 0 else -MATE - value


def analyse(engine, fen, depth, timeout):
    """The oracle's last two principal lines at the depth, [(move, kind,
    value)], and the depth from which its best move stayed the first line's."""
    engine.send("ucinewgame")
    engine.ready(timeout)
    engine.send(f"position fen {fen}")
    engine.send(f"go depth {depth}")
    lines = engine.read_until(lambda l: l.startswith("bestmove"), timeout, f"go depth {depth}")
    best, firsts = {}, []
    for line in lines:
        m = re.match(r"info depth (\d+) .*?multipv (\d+) score (cp|mate) (-?\d+)(.*?) pv (\S+)", line)
        if not m or "bound" in m.group(5):
            continue
        if m.group(2) == "1":
            firsts.append((int(m.group(1)), m.group(6)))
        if int(m.group(1)) == depth:
            best[int(m.group(2))] = (m.group(6), m.group(3), int(m.group(4)))
    bestmove = lines[-1].split()[1]
    if 1 not in best or best[1][0] != bestmove:
        return None, 0
    found = depth
    for d, move in reversed(firsts):
        if move != bestmove:
            break
        found = d
    return [best[k] for k in sorted(best)], found


def judge(lines, args):
    """None when the oracle's lines pass the rule, else the reason they do not."""
    if len(lines) < 2:
        return "fewer than two lines"
    (_, k1, v1), (_, k2, v2) = lines[:2]
    s1, s2 = score_value(k1, v1), score_value(k2, v2)
    if k1 == "mate":
        if v1 < 0 or v1 > args.mate_max:
            return "being mated or a long mate"
        if (k2 == "mate" and v2 > 0) or s2 >= args.max_eval:
            return "more than one way to win"
        return None
    if abs(s1) >= args.max_eval:
        return "decided"
    if s1 - s2 < args.margin:
        return "no clear best move"
    return None


def piece_value(piece):
    return chessboard.VALUES[piece.lower()]


def obvious(b, move, last):
    """Why the move needs no search (a recapture, a retreat of an attacked
    piece), or None."""
    before_last, last_move = last
    if before_last.is_capture(last_move) and b.is_capture(move) and move[1] == last_move[1]:
        return "recapture"
    if not b.is_capture(move) and not move[2]:
        piece = b.board[move[0]]
        if piece.lower() != "k":
            attackers = b.attackers(move[0], not b.white)
            defended = b.attackers(move[0], b.white)
            hanging = attackers and (not defended or
                                     min(piece_value(b.board[a]) for a in attackers) < piece_value(piece))
            after = b.copy()
            after.push(move)
            if hanging and not after.attackers(move[1], after.white):
                return "retreat"
    return None


def move_class(b, move, lines):
    if lines[0][1] == "mate":
        return "mate"
    after = b.copy()
    after.push(move)
    piece = after.board[move[1]]
    if piece.lower() != "k":
        attackers = after.attackers(move[1], after.white)
        defenders = after.attackers(move[1], not after.white)
        if attackers and piece_value(piece) > b.captured_value(move) and \
                (not defenders or min(piece_value(after.board[a]) for a in attackers) < piece_value(piece)):
            return "sacrifice"
    return "quiet" if not b.is_capture(move) and not move[2] else "capture"


def score_text(kind, value):
    return f"mate {value}" if kind == "mate" else f"{value / 100:+.2f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("pgns", nargs="+", help="PGN files or globs of them")
    ap.add_argument("--out", required=True, help="the EPD to write")
    ap.add_argument("--oracle", default="/usr/games/stockfish")
    ap.add_argument("--seed", type=int, default=20270105)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--depth", type=int, default=12)
    ap.add_argument("--verify-depth", type=int, default=18)
    ap.add_argument("--margin", type=int, default=150)
    ap.add_argument("--max-eval", type=int, default=600)
    ap.add_argument("--mate-max", type=int, default=8)
    ap.add_argument("--min-found", type=int, default=1,
                    help="keep only moves the oracle's first line holds from this depth on, not before")
    ap.add_argument("--min-ply", type=int, default=16)
    ap.add_argument("--min-men", type=int, default=8)
    ap.add_argument("--per-game", type=int, default=5)
    ap.add_argument("--capture-share", type=float, default=0.5)
    ap.add_argument("--mate-share", type=float, default=0.15)
    ap.add_argument("--easy-share", type=float, default=0.5,
                    help="the most of the suite whose move the oracle's first depth already has")
    ap.add_argument("--hash", type=int, default=64)
    ap.add_argument("--timeout", type=float, default=300, help="seconds an oracle search may take")
    args = ap.parse_args()

    files = sorted({f for g in args.pgns for f in (glob.glob(g) or [g])})
    games = []
    for path in files:
        try:
            read = pgn.read_file(path)
        except OSError as e:
            print(f"make_suite: {e}", file=sys.stderr)
            return 2
        for i, game in enumerate(read):
            if game.body.strip():
                games.append((os.path.basename(path), i + 1, game))
    print(f"{len(games)} games in {len(files)} files", file=sys.stderr)
    rng = random.Random(args.seed)
    rng.shuffle(games)

    try:
        return make(args, games, rng)
    except EngineError as e:
        print(f"make_suite: {e}", file=sys.stderr)
        return 2


def make(args, games, rng):
    oracle = Engine([args.oracle], name="oracle")
    hello = oracle.handshake([("Threads", 1), ("Hash", args.hash), ("MultiPV", 2)])
    name = next((l[8:] for l in hello if l.startswith("id name ")), args.oracle)

    caps = {"capture": int(args.count * args.capture_share), "mate": int(args.count * args.mate_share)}
    easy_cap = int(args.count * args.easy_share)
    kept, seen, counts, screened, easy = [], set(), {}, 0, 0
    start = time.monotonic()
    for source, number, game in games:
        if len(kept) >= args.count:
            break
        plies = positions_of(game)
        order = list(range(max(args.min_ply, 1), len(plies)))
        rng.shuffle(order)
        taken = 0
        for ply in order:
            if taken >= args.per_game or len(kept) >= args.count:
                break
            b, _ = plies[ply]
            key = b.fen(full=False)
            if key in seen or b.in_check() or len(b.legal_moves()) < 3 or \
                    sum(p is not None for p in b.board) < args.min_men:
                continue
            seen.add(key)
            taken += 1
            screened += 1
            lines, found = analyse(oracle, b.fen(), args.depth, args.timeout)
            if lines is None or judge(lines, args) or found < args.min_found:
                continue
            move = b.parse_uci(lines[0][0])
            if obvious(b, move, plies[ply - 1]):
                continue
            cls = move_class(b, move, lines)
            if counts.get(cls, 0) >= caps.get(cls, args.count) or (found == 1 and easy >= easy_cap):
                continue
            deep, _ = analyse(oracle, b.fen(), args.verify_depth, args.timeout)
            if deep is None or judge(deep, args) or deep[0][0] != lines[0][0]:
                continue
            cls = move_class(b, move, deep)
            if counts.get(cls, 0) >= caps.get(cls, args.count):
                continue
            counts[cls] = counts.get(cls, 0) + 1
            easy += found == 1
            kept.append((b, move, deep, cls, found, source, number, ply))
            print(f"{len(kept)}/{args.count} kept of {screened} screened "
                  f"({time.monotonic() - start:.0f} s): {b.san(move)} {cls} found at depth {found}",
                  file=sys.stderr)
    oracle.close()

    with open(args.out, "w") as out:
        for i, (b, move, deep, cls, found, source, number, ply) in enumerate(kept, 1):
            (_, k1, v1), (m2, k2, v2) = deep[:2]
            score = f"dm {v1};" if k1 == "mate" else f"ce {v1};"
            second = b.san(b.parse_uci(m2))
            comment = (f"{name} depth {args.verify_depth} MultiPV 2: {score_text(k1, v1)}, "
                       f"second {second} {score_text(k2, v2)}, {cls}, first best at depth {found}, {source} game {number} after {ply} plies")
            out.write(f"{b.fen(full=False)} bm {b.san(move)}; {score} acd {args.verify_depth}; "
                      f"hmvc {b.halfmove}; fmvn {b.fullmove}; id {epd.quote(f'vorn-tactics-{i:03d}')}; "
                      f"c0 {epd.quote(comment)};\n")
    print(f"wrote {len(kept)} positions to {args.out} ({screened} screened, "
          f"{', '.join(f'{k} {v}' for k, v in sorted(counts.items()))}, {easy} found at depth 1, "
          f"{time.monotonic() - start:.0f} s)",
          file=sys.stderr)
    return 0 if len(kept) == args.count else 1


if __name__ == "__main__":
    sys.exit(main())
