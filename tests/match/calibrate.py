#!/usr/bin/env python3
"""Measures the UCI_Elo settings of the engine against Stockfish's own scale.

For each setting E the engine plays, with UCI_LimitStrength on and UCI_Elo E,
a match (tests/match/match.py) against Debian's Stockfish with
UCI_LimitStrength at UCI_Elo E (or at Stockfish's lowest level, when E is
below it); the setting "full" plays the engine at full strength against
Stockfish at --full-opponent.  The measured strength of a setting is the
opponent's level plus the Elo difference of the match.

Prints one table row per setting (setting, opponent level, games, score,
Elo difference with its 95% interval, measured strength) and writes an SVG
chart of setting against measured strength with the intervals.  PGNs go to
--out, gzipped, one per setting.  A match already in --out (its log) is read
again instead of played, so that an interrupted calibration resumes.

Only the Python standard library is used.
"""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MATCH = os.path.join(HERE, "match.py")
STOCKFISH = "/usr/games/stockfish"

SCORE_RE = re.compile(r"^score A\s+W (\d+)\s+D (\d+)\s+L (\d+)", re.M)
ELO_RE = re.compile(r"^elo A - B\s+([+-]\d+) \(95% interval ([+-]\d+) \.\. ([+-]\d+)\)", re.M)


def stockfish_range(path):
    """The UCI_Elo range the installed Stockfish announces."""
    out = subprocess.run([path], input="uci\nquit\n", capture_output=True, text=True, timeout=30).stdout
    m = re.search(r"option name UCI_Elo type spin default \d+ min (\d+) max (\d+)", out)
    return (int(m.group(1)), int(m.group(2))) if m else (1350, 2850)


def play(args, setting, opponent, log_path, pgn_path):
    cmd = [sys.executable, MATCH, "--engine", args.engine, "--opponent-elo", str(opponent),
           "--games", str(args.games), "--tc", args.tc, "--concurrency", str(args.concurrency),
           "--random-plies", str(args.random_plies), "--pgn", pgn_path]
    if setting != "full":
        cmd += ["--engine-option", "UCI_LimitStrength=true", "--engine-option", f"UCI_Elo={setting}"]
    for o in args.opponent_option:
        cmd += ["--opponent-option", o]
    with open(log_path, "w") as log:
        subprocess.run(cmd, stdout=log, stderr=subprocess.STDOUT)
    if os.path.exists(pgn_path):
        with open(pgn_path, "rb") as src, gzip.open(pgn_path + ".gz", "wb") as dst:
            shutil.copyfileobj(src, dst)
        os.remove(pgn_path)


def result_of(log_path):
    text = open(log_path).read() if os.path.exists(log_path) else ""
    s, e = SCORE_RE.search(text), ELO_RE.search(text)
    if not s:
        return None
    w, d, l = (int(x) for x in s.groups())
    elo = tuple(int(x) for x in e.groups()) if e else None
    return w, d, l, elo


def svg_chart(rows, lowest, path):
    """Setting (x) against measured strength (y), each with its interval, and
    the line where the two are equal."""
    pts = [r for r in rows if r["measured"] is not None]
    if not pts:
        return
    xs = [r["x"] for r in pts]
    ys = [v for r in pts for v in (r["lo"], r["hi"])]
    lo = min(min(xs), min(ys)) // 100 * 100
    hi = -(-max(max(xs), max(ys)) // 100) * 100
    W, H, L, R, T, B = 560, 420, 64, 20, 30, 50

    def px(v):
        return L + (v - lo) / (hi - lo) * (W - L - R)

    def py(v):
        return H - B - (v - lo) / (hi - lo) * (H - T - B)

    o = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}" '
         'font-family="sans-serif" font-size="12">',
         f'<rect width="{W}" height="{H}" fill="white"/>',
         f'<text x="{W / 2}" y="18" text-anchor="middle" font-size="14">UCI_Elo setting against measured strength</text>']
    for v in range(int(lo), int(hi) + 1, 100):
        o.append(f'<line x1="{L}" y1="{py(v):.1f}" x2="{W - R}" y2="{py(v):.1f}" stroke="#ddd"/>')
        o.append(f'<text x="{L - 6}" y="{py(v) + 4:.1f}" text-anchor="end">{v}</text>')
        o.append(f'<line x1="{px(v):.1f}" y1="{T}" x2="{px(v):.1f}" y2="{H - B}" stroke="#eee"/>')
        o.append(f'<text x="{px(v):.1f}" y="{H - B + 16}" text-anchor="middle">{v}</text>')
    o.append(f'<line x1="{px(lo):.1f}" y1="{py(lo):.1f}" x2="{px(hi):.1f}" y2="{py(hi):.1f}" '
             'stroke="#999" stroke-dasharray="4 4"/>')
    if lo < lowest < hi:
        o.append(f'<line x1="{px(lowest):.1f}" y1="{T}" x2="{px(lowest):.1f}" y2="{H - B}" stroke="#c88" '
                 'stroke-dasharray="2 3"/>')
        o.append(f'<text x="{px(lowest) + 4:.1f}" y="{T + 12}" fill="#a55">reference\'s lowest level</text>')
    o.append(f'<text x="{W / 2}" y="{H - 12}" text-anchor="middle">UCI_Elo setting</text>')
    o.append(f'<text x="16" y="{H / 2}" text-anchor="middle" transform="rotate(-90 16 {H / 2})">'
             'measured Elo (Stockfish scale)</text>')
    for r in pts:
        x = px(r["x"])
        o.append(f'<line x1="{x:.1f}" y1="{py(r["lo"]):.1f}" x2="{x:.1f}" y2="{py(r["hi"]):.1f}" '
                 'stroke="#1f5fa8" stroke-width="2"/>')
        for v in (r["lo"], r["hi"]):
            o.append(f'<line x1="{x - 5:.1f}" y1="{py(v):.1f}" x2="{x + 5:.1f}" y2="{py(v):.1f}" stroke="#1f5fa8" stroke-width="2"/>')
        o.append(f'<circle cx="{x:.1f}" cy="{py(r["measured"]):.1f}" r="4" fill="#1f5fa8"/>')
        if r["setting"] == "full":
            o.append(f'<text x="{x - 8:.1f}" y="{py(r["measured"]) - 8:.1f}" text-anchor="end">full</text>')
    o.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(o) + "\n")


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", default=os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "vorn"))
    ap.add_argument("--settings", default="1350,1450,1550,1650",
                    help="UCI_Elo values to measure, comma-separated; 'full' for no limit")
    ap.add_argument("--full-opponent", type=int, default=1800, help="Stockfish level for the 'full' setting")
    ap.add_argument("--full-elo", type=int, default=0, help="x position of 'full' in the chart (the UCI_Elo maximum)")
    ap.add_argument("--games", type=int, default=200)
    ap.add_argument("--tc", default="10+0.1")
    ap.add_argument("--concurrency", type=int, default=6)
    ap.add_argument("--random-plies", type=int, default=4)
    ap.add_argument("--opponent-option", action="append", default=[], metavar="NAME=VALUE")
    ap.add_argument("--out", default="calibration", help="folder of the logs, PGNs and the chart")
    ap.add_argument("--svg", default=None, help="the chart (default: OUT/strength.svg)")
    args = ap.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    lowest, _ = stockfish_range(STOCKFISH)
    rows = []
    for setting in [s.strip() for s in args.settings.split(",") if s.strip()]:
        opponent = args.full_opponent if setting == "full" else max(int(setting), lowest)
        tag = f"vorn{setting}-stockfish{opponent}-{args.games}-games-{args.tc}"
        log_path = os.path.join(args.out, tag + ".log")
        if result_of(log_path) is None:
            print(f"playing {tag} ...", flush=True)
            play(args, setting, opponent, log_path, os.path.join(args.out, tag + ".pgn"))
        r = result_of(log_path)
        row = {"setting": setting, "opponent": opponent, "measured": None, "lo": None, "hi": None,
               "x": args.full_elo if setting == "full" else int(setting) if setting != "full" else 0}
        if r is not None:
            w, d, l, elo = r
            row.update(w=w, d=d, l=l)
            if elo is not None:
                row.update(measured=opponent + elo[0], lo=opponent + elo[1], hi=opponent + elo[2], diff=elo)
        rows.append(row)
    print(f"{'setting':>8} {'opponent':>8} {'games':>6} {'score':>14} {'Elo difference (95%)':>26} {'measured':>9}")
    for r in rows:
        if "w" not in r:
            print(f"{r['setting']:>8} {r['opponent']:>8}   (no result)")
            continue
        n = r["w"] + r["d"] + r["l"]
        score = f"{r['w'] + r['d'] / 2:g}/{n} ({100 * (r['w'] + r['d'] / 2) / n:.0f}%)"
        if r["measured"] is None:
            diff, meas = "n/a", "n/a"
        else:
            e, lo, hi = r["diff"]
            diff, meas = f"{e:+d} ({lo:+d} .. {hi:+d})", str(r["measured"])
        print(f"{r['setting']:>8} {r['opponent']:>8} {n:>6} {score:>14} {diff:>26} {meas:>9}")
    if args.full_elo == 0:
        rows = [r for r in rows if r["setting"] != "full"] + \
               [dict(r, x=r["measured"]) for r in rows if r["setting"] == "full" and r["measured"] is not None]
    svg = args.svg or os.path.join(args.out, "strength.svg")
    svg_chart(rows, lowest, svg)
    print(f"chart: {svg}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
