#!/usr/bin/env python3
"""Runs a UCI engine on an EPD suite (make tactics, doc/tactics.md): for each
position ucinewgame, position fen and go movetime; the position is solved when
the bestmove is one of the bm moves (and none of the am moves). The SAN of
the EPD is read against the legal moves the engine itself lists (go perft 1),
so that both sides compare moves in the engine's UCI form. Prints a line for
each position not solved and the summary "solved N of M". An engine that
dies or stops answering fails that position with the reason and is started
again for the next."""
import argparse
import os
import re
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import board as chessboard  # noqa: E402
import epd  # noqa: E402
from uci_engine import Engine, EngineError  # noqa: E402


def parse_options(text):
    """'Search=Modern Move Overhead=30 Hash=64' -> [(name, value)]: a name may
    hold spaces, a value none."""
    text = text.strip()
    if not text:
        return []
    pairs = re.findall(r"\s*([^=\s][^=]*?)=(\S+)(?=\s|$)", text)
    if re.sub(r"\s+", "", "".join(f"{n}={v}" for n, v in pairs)) != re.sub(r"\s+", "", text):
        raise ValueError(f"options must be Name=Value pairs: {text!r}")
    return pairs


def expected_moves(position, legal):
    """The bm and am moves of a position in UCI form, read against the legal
    moves (UCI strings); ValueError for a move that is none of them."""
    b = chessboard.Board(position.fen())
    bm = [chessboard.uci(b.parse_san(s, legal)) for s in position.ops.get("bm", [])]
    am = [chessboard.uci(b.parse_san(s, legal)) for s in position.ops.get("am", [])]
    if not bm and not am:
        raise ValueError(f"{position.id()}: no bm or am operation")
    return bm, am


def solved(bestmove, bm, am):
    return (not bm or bestmove in bm) and bestmove not in am


class Runner:
    """The engine under test, started in a folder of its own (no Vorn.cfg or
    log of the caller's folder) and started again after a fault."""

    def __init__(self, command, options, startup):
        self.command, self.options, self.startup = command, options, startup
        self.folder = tempfile.mkdtemp(prefix="vorn-tactics-")
        self.engine = None

    def get(self):
        if self.engine is None:
            self.engine = Engine(self.command, cwd=self.folder, name="engine")
            try:
                self.engine.handshake(self.options, self.startup)
            except EngineError:
                self.drop()
                raise
        return self.engine

    def drop(self):
        if self.engine is not None:
            self.engine.close()
            self.engine = None

    def close(self):
        self.drop()
        shutil.rmtree(self.folder, ignore_errors=True)


def run(args):
    positions = epd.read_file(args.epd)
    if args.limit:
        positions = positions[:args.limit]
    options = parse_options(args.options)
    runner = Runner([args.engine], options, args.startup)
    grace = args.grace
    wait = args.movetime / 1000 + grace
    solved_count, start = 0, time.monotonic()
    try:
        runner.get()  # an engine that does not start fails the run at once
        for p in positions:
            try:
                chessboard.Board(p.fen())  # a FEN the tools cannot read never reaches the engine
            except ValueError as e:
                print(f"{p.id()}: bad position: {e}", flush=True)
                continue
            try:
                engine = runner.get()
                engine.send("ucinewgame")
                engine.ready(grace)
                legal = engine.legal_moves(p.fen(), grace)
                bm, am = expected_moves(p, legal)
                engine.send(f"position fen {p.fen()}")
                engine.send(f"go movetime {args.movetime}")
                lines = engine.read_until(lambda l: l.startswith("bestmove"), wait, "go movetime")
                words = lines[-1].split()
                bestmove = words[1] if len(words) > 1 else "(none)"
            except EngineError as e:
                print(f"{p.id()}: {e}", flush=True)
                runner.drop()
                runner.get()  # started again; one that does not start ends the run
                continue
            except ValueError as e:
                print(f"{p.id()}: bad position: {e}", flush=True)
                continue
            if solved(bestmove, bm, am):
                solved_count += 1
            else:
                want = " ".join(f"{s} ({u})" for s, u in zip(p.ops.get("bm", []), bm)) or \
                    "not " + " ".join(p.ops.get("am", []))
                print(f"{p.id()}: bm {want}, engine {bestmove}", flush=True)
    except EngineError as e:
        print(f"the engine does not start: {e}", file=sys.stderr)
        return 2
    finally:
        runner.close()
    total = time.monotonic() - start
    share = 100 * solved_count / len(positions) if positions else 0
    print(f"solved {solved_count} of {len(positions)} ({share:.1f}%) in {total:.1f} s "
          f"at {args.movetime} ms a position")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", required=True, help="the UCI engine to run")
    ap.add_argument("--epd", required=True)
    ap.add_argument("--options", default="", help='setoption pairs, "Search=Modern Hash=64"')
    ap.add_argument("--movetime", type=int, default=1000, help="milliseconds a position")
    ap.add_argument("--grace", type=float, default=10,
                    help="seconds beyond the movetime an answer may take before the engine counts as hung")
    ap.add_argument("--startup", type=float, default=60, help="seconds the engine may take to start")
    ap.add_argument("--limit", type=int, default=0, help="only the first N positions")
    args = ap.parse_args()
    if args.movetime <= 0:
        ap.error("--movetime must be positive")
    try:
        return run(args)
    except (OSError, ValueError) as e:
        print(f"run_suite: {e}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
