#!/usr/bin/env python3
"""Checks the match harness itself: clean Stockfish games give no fault and a sound PGN,
and each fake engine in fakes/ gives exactly the fault it is built to make."""

import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import match  # noqa: E402  (the referee and the fault names come from the harness)
import pgn  # noqa: E402  (the strict reader of the harness's PGN)

SF = match.STOCKFISH
FAKES = os.path.join(HERE, "fakes")
# The fakes answer at once or not at all, and the slow one thinks a second
# past its clock and two seconds short of the hang margin, so that a second
# lost to a busy machine changes no verdict.
QUICK = ["--tc", "1+0.01", "--hang-margin", "3", "--max-plies", "20"]
SLOW_DELAY = "2"
# Stockfish keeps this many milliseconds in hand on each move, and the games
# it plays have clocks of seconds, so that a process that waits for the
# processor a while on a busy machine does not lose on time.
SF_CALM = ["--engine-option", "Move Overhead=200", "--opponent-option", "Move Overhead=200"]
SF_B_CALM = ["--opponent-option", "Move Overhead=200"]


def go_log(path):
    """The go commands engine A received as (side, {field: value}), from fakes/recorder.py."""
    entries = []
    with open(path) as f:
        for line in f:
            side, _, *rest = line.split()
            entries.append((side, {k: int(v) for k, v in zip(rest[0::2], rest[1::2])}))
    return entries


def check_increment_clock(path, base=2000, inc=200):
    """Each go gives both increments (ms); the engine's own clock starts at the base, never
    grows by more than the increment from one of its moves to the next, and, as the recorder
    answers in a few milliseconds, gains at least half the increment per move."""
    problems = []
    entries = go_log(path)
    own = None
    for i, (side, go) in enumerate(entries):
        mine = go["wtime" if side == "w" else "btime"]
        if (go.get("winc"), go.get("binc")) != (inc, inc) or "movestogo" in go:
            problems.append(f"go {i + 1}: {go}")
        if own is None and mine != base:
            problems.append(f"first go gives {mine} ms, expected {base}")
        if own is not None and not 0 < mine <= own + inc + 1:
            problems.append(f"go {i + 1}: clock went from {own} to {mine} ms")
        own = mine
    if len(entries) < 5:
        problems.append(f"only {len(entries)} go commands")
    elif own < base + inc // 2 * (len(entries) - 1):
        problems.append(f"clock {own} ms after {len(entries) - 1} moves: the increment is not added")
    return problems


def check_movestogo_clock(path, block=5, base=2000):
    """movestogo counts down from the block size to 1 and starts again with the base (ms) added."""
    problems = []
    entries = go_log(path)
    for i, (side, go) in enumerate(entries):
        mine = go["wtime" if side == "w" else "btime"]
        if go.get("movestogo") != block - i % block:
            problems.append(f"go {i + 1}: movestogo {go.get('movestogo')}, expected {block - i % block}")
        if i and i % block == 0 and mine < prev + base * 4 // 5:
            problems.append(f"go {i + 1}: clock {prev} -> {mine} ms, no refill of {base} ms")
        if i % block and mine > prev + 1:
            problems.append(f"go {i + 1}: clock grew from {prev} to {mine} ms inside the block")
        prev = mine
    if len(entries) <= block:
        problems.append(f"only {len(entries)} go commands, too few to reach a refill")
    return problems


# name, harness arguments, extra environment ({work} is the scratch folder), games, faults
# expected as {(engine, kind): count}, the Termination tag of a game lost by a fault (None:
# games end by the rules), and a check of the scratch folder's go log, if any.
CASES = [
    ("clean: increment, two games at once",
     ["--engine", SF, "--games", "2", "--concurrency", "2", "--tc", "3+0.05", "--max-plies", "40"] + SF_CALM,
     {}, 2, {}, None, None),
    ("clean: movestogo with random opening plies",
     ["--engine", SF, "--games", "2", "--movestogo", "10", "--tc", "2", "--max-plies", "30",
      "--random-plies", "4", "--seed", "7"] + SF_CALM,
     {}, 2, {}, None, None),
    ("clock: base and increment as sent to the engine",
     ["--engine", f"{FAKES}/recorder.py", "--games", "1", "--tc", "2+0.2", "--max-plies", "24"] + SF_B_CALM,
     {"FAKE_LOG": "{work}/go.log"}, 1, {}, None, check_increment_clock),
    ("clock: movestogo countdown and refill as sent to the engine",
     ["--engine", f"{FAKES}/recorder.py", "--games", "1", "--movestogo", "5", "--tc", "2",
      "--max-plies", "24"] + SF_B_CALM,
     {"FAKE_LOG": "{work}/go.log"}, 1, {}, None, check_movestogo_clock),
    ("illegal move", ["--engine", f"{FAKES}/illegal.py", "--games", "2"] + QUICK,
     {}, 2, {("A", "illegal"): 2}, "rules infraction", None),
    ("null move 0000", ["--engine", f"{FAKES}/illegal.py", "--games", "1"] + QUICK,
     {"FAKE_MOVE": "0000"}, 1, {("A", "illegal"): 1}, "rules infraction", None),
    ("bestmove (none) with legal moves", ["--engine", f"{FAKES}/illegal.py", "--games", "1"] + QUICK,
     {"FAKE_MOVE": "(none)"}, 1, {("A", "illegal"): 1}, "rules infraction", None),
    ("bare bestmove", ["--engine", f"{FAKES}/illegal.py", "--games", "1"] + QUICK,
     {"FAKE_MOVE": ""}, 1, {("A", "illegal"): 1}, "rules infraction", None),
    ("hang, then a fresh process for the next game", ["--engine", f"{FAKES}/hang.py", "--games", "2"] + QUICK,
     {}, 2, {("A", "hang"): 2}, "abandoned", None),
    ("crash, then a fresh process for the next game", ["--engine", f"{FAKES}/crash.py", "--games", "2"] + QUICK,
     {}, 2, {("A", "crash"): 2}, "abandoned", None),
    ("loss on time", ["--engine", f"{FAKES}/slow.py", "--games", "1"] + QUICK,
     {"FAKE_DELAY": SLOW_DELAY}, 1, {("A", "time"): 1}, "time forfeit", None),
    ("no exit on quit", ["--engine", f"{FAKES}/noquit.py", "--games", "1"] + QUICK,
     {}, 1, {("A", "quit"): 1}, None, None),
    ("a fault of engine B counts against B", ["--engine", SF, "--opponent", f"{FAKES}/illegal.py",
                                              "--games", "1"] + QUICK + ["--engine-option", "Move Overhead=200"],
     {}, 1, {("B", "illegal"): 1}, "rules infraction", None),
]

REQUIRED_TAGS = ("Event", "Site", "Date", "Round", "White", "Black", "Result", "TimeControl", "Termination")


def check_pgn(path, games_expected, fault_termination, faults, referee, time_losses=None):
    """time_losses: {engine: games} that Stockfish lost on time in a game meant to be clean,
    as the harness's summary counts them; each must be in the PGN as a time forfeit lost by
    that engine."""
    problems = []
    forfeits = {}
    try:
        with open(path) as f:
            games = pgn.parse_strict(f.read())
    except (OSError, ValueError) as e:
        return [f"PGN unreadable: {e}"]
    if len(games) != games_expected:
        problems.append(f"PGN has {len(games)} games, expected {games_expected}")
    faulty = {label for (label, kind) in faults if kind != "quit"}
    for tags, moves, result in games:
        rnd = tags.get("Round", "?")
        missing = [t for t in REQUIRED_TAGS if t not in tags]
        if missing:
            problems.append(f"game {rnd}: missing tags {missing}")
            continue
        if tags["Result"] != result:
            problems.append(f"game {rnd}: Result tag {tags['Result']} but movetext ends {result}")
        if result not in ("1-0", "0-1", "1/2-1/2"):
            problems.append(f"game {rnd}: result {result}")
        for i in range(len(moves)):
            if moves[i] not in referee.query(moves[:i]).legal:
                problems.append(f"game {rnd}: ply {i + 1} {moves[i]} is not legal")
                break
        if faulty:
            # Engine A is White in odd rounds; the faulting engine must have lost.
            a_white = int(rnd) % 2 == 1
            (label,) = faulty
            loser_white = a_white == (label == "A")
            want = "0-1" if loser_white else "1-0"
            if result != want or tags["Termination"] != fault_termination:
                problems.append(f"game {rnd}: {result} [{tags['Termination']}], expected {want} "
                                f"[{fault_termination}]")
        elif time_losses and tags["Termination"] == "time forfeit" and result in ("1-0", "0-1"):
            a_white = int(rnd) % 2 == 1
            loser = "A" if (result == "0-1") == a_white else "B"
            forfeits[loser] = forfeits.get(loser, 0) + 1
        elif tags["Termination"] not in ("normal", "adjudication"):
            problems.append(f"game {rnd}: Termination {tags['Termination']} without a fault")
    if time_losses and forfeits != time_losses:
        problems.append(f"time forfeits in the PGN {forfeits}, the summary counts {time_losses}")
    return problems


def stockfish_engines(args):
    """The engines of a harness command line that are Stockfish: engine B unless --opponent
    names another."""
    named = {"A": args[args.index("--engine") + 1] if "--engine" in args else None,
             "B": args[args.index("--opponent") + 1] if "--opponent" in args else SF}
    return {label for label, path in named.items() if path == SF}


def read_summary(out):
    counts = {}
    for kind in match.FAULTS:
        m = re.search(rf"^{re.escape(match.FAULT_LABELS[kind])}\s+(\d+)\s+(\d+)$", out, re.M)
        if not m:
            return None, None
        counts[("A", kind)], counts[("B", kind)] = int(m.group(1)), int(m.group(2))
    m = re.search(r"^games\s+(\d+)$", out, re.M)
    return counts, int(m.group(1)) if m else None


def run_case(case, scratch):
    name, args, env_extra, games, faults, termination, check = case
    work = os.path.join(scratch, re.sub(r"\W+", "_", name))
    os.mkdir(work)
    pgn = os.path.join(work, "games.pgn")
    env = dict(os.environ, **{k: v.format(work=work) for k, v in env_extra.items()})
    t0 = time.monotonic()
    try:
        proc = subprocess.run([sys.executable, os.path.join(HERE, "match.py"), *args, "--pgn", pgn],
                              env=env, capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return name, ["harness did not finish within 120 s"], "", time.monotonic() - t0
    out = proc.stdout + proc.stderr
    problems = []
    counts, played = read_summary(proc.stdout)
    # A game meant to be clean that Stockfish loses on time (a busy machine kept it from the
    # processor past its clock) is no fault of the harness, which is judged on recording it:
    # the summary's count, the exit status and the PGN's time forfeits agree.
    time_losses = {}
    if not faults and counts is not None:
        time_losses = {label: counts[(label, "time")] for label in stockfish_engines(args)
                       if counts[(label, "time")]}
        if time_losses:
            name += f" (Stockfish lost on time {time_losses}, recorded as such)"
    expected = dict(faults)
    expected.update({(label, "time"): n for label, n in time_losses.items()})
    want_exit = 1 if expected else 0
    if proc.returncode != want_exit:
        problems.append(f"exit status {proc.returncode}, expected {want_exit}")
    if counts is None:
        problems.append("no fault table in the summary")
    else:
        wrong = {k: v for k, v in counts.items() if v != expected.get(k, 0)}
        if wrong:
            problems.append(f"fault counts {wrong}, expected {expected or 'none'}")
        if played != games:
            problems.append(f"summary says {played} games, expected {games}")
    referee = match.Referee()
    try:
        problems += check_pgn(pgn, games, termination, faults, referee, time_losses)
    finally:
        referee.close()
    if check:
        try:
            problems += check(os.path.join(work, "go.log"))
        except (OSError, ValueError, KeyError) as e:
            problems.append(f"go log unreadable: {e!r}")
    return name, problems, out, time.monotonic() - t0


def main():
    if not os.access(SF, os.X_OK):
        print(f"{SF} is missing: apt-get install stockfish")
        return 2
    failed = 0
    # the cores this process may run on (taskset, a container's share), not the machine's:
    # each case runs two engines and a referee at once
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1
    workers = max(1, min(len(CASES), cores // 3))
    with tempfile.TemporaryDirectory() as workdir, \
            concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for name, problems, out, secs in pool.map(lambda c: run_case(c, workdir), CASES):
            if problems:
                failed += 1
                print(f"FAIL {name} ({secs:.1f} s)")
                for p in problems:
                    print(f"     {p}")
                print("     harness output:\n" + "\n".join("       " + l for l in out.splitlines()))
            else:
                print(f"ok   {name} ({secs:.1f} s)")
    print(f"selftest: {len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
