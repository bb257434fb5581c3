#!/usr/bin/env python3
"""The search in several threads, measured through the UCI front end.

    bench/threads.py [--engine build-plain/vorn] [--bench build-plain/bench/vorn_bench]
                     [--threads 1,2,4,8] [--rounds 3] [--movetime 1000] [--depth 16]
                     [--search Modern] [--hash 64] [--stops 100] [--quits 20]

speed   every signature position (vorn_bench --positions) searched for
        --movetime ms at each thread count, the counts interleaved within
        each round (the machine is shared: what another program takes from
        one count it takes from all); nodes a second from the last info
        line, its ratio to one thread's on the same position and round,
        min and median over positions and rounds
depth   the same positions searched to --depth, the time of the last info
        line at each count: summed over the positions (min and median over
        rounds), and one thread's time over the count's per position and
        round (min and median)
stop    --stops searches with the largest count: "go infinite", a pause of
        100 to 300 ms, "stop"; the time from writing stop to reading
        bestmove: median, 99th percentile, largest
quit    --quits searches with the largest count ended by "quit": the time
        from writing quit to the end of the process
A section is left out with --skip speed,depth,stop,quit.
"""
import argparse
import os
import random
import select
import statistics
import subprocess
import tempfile
import time


class Engine:
    def __init__(self, path, options):
        # in a folder of its own, where its log goes
        self.dir = tempfile.TemporaryDirectory(prefix="vorn-threads-")
        self.p = subprocess.Popen([os.path.abspath(path)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                  bufsize=1, cwd=self.dir.name)
        self.send("uci")
        self.until(lambda l: l == "uciok")
        for name, value in options:
            self.send(f"setoption name {name} value {value}")
        self.sync()

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, done, timeout=600):
        lines = []
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            line = self.p.stdout.readline()
            if line == "":
                raise RuntimeError("engine ended")
            line = line.rstrip("\n")
            lines.append(line)
            if done(line):
                return lines
        raise RuntimeError("no answer in time")

    def sync(self):
        self.send("isready")
        return self.until(lambda l: l == "readyok")

    def search(self, position, go):
        self.send(position)
        self.send(go)
        lines = self.until(lambda l: l.startswith("bestmove"))
        info = [l for l in lines if l.startswith("info depth") and " pv " in l]
        return info[-1] if info else ""

    def close(self):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        self.p.wait(10)
        self.dir.cleanup()


def figure(line, word):
    w = line.split()
    return int(w[w.index(word) + 1]) if word in w else 0


def positions(bench):
    out = subprocess.run([bench, "--positions"], capture_output=True, text=True, check=True).stdout
    result = []
    for row in out.splitlines():
        name, chess960, fen = row.split("\t")
        result.append((name, chess960 == "1", fen))
    return result


def engine_for(args, threads, chess960):
    return Engine(args.engine, [("Search", args.search), ("Threads", threads), ("Hash", args.hash),
                                ("UCI_Chess960", "true" if chess960 else "false")])


def speed(args, counts, pos):
    ratios = {t: [] for t in counts}
    nps = {t: [] for t in counts}
    for r in range(args.rounds):
        for name, chess960, fen in pos:
            base = None
            for t in counts:
                e = engine_for(args, t, chess960)
                line = e.search("position fen " + fen, f"go movetime {args.movetime}")
                e.close()
                n = figure(line, "nodes") * 1000 / max(1, figure(line, "time"))
                nps[t].append(n)
                if t == counts[0]:
                    base = n
                ratios[t].append(n / base if base else 0)
        print(f"speed round {r + 1} of {args.rounds} done", flush=True)
    print(f"\nnodes a second, {args.search}, movetime {args.movetime} ms, {len(pos)} positions x {args.rounds} rounds")
    print(f"{'threads':>8} {'median nps':>12} {'ratio min':>10} {'ratio median':>13}")
    for t in counts:
        print(f"{t:>8} {statistics.median(nps[t]):>12.0f} {min(ratios[t]):>10.2f} {statistics.median(ratios[t]):>13.2f}")


def depth(args, counts, pos):
    totals = {t: [] for t in counts}
    # per position and round, one thread's time over this count's (positions
    # that take less than 20 ms alone are left out of the ratios: the clock's
    # millisecond is too coarse for them)
    speedups = {t: [] for t in counts}
    for r in range(args.rounds):
        alone = {}
        for t in counts:
            total = 0
            for name, chess960, fen in pos:
                e = engine_for(args, t, chess960)
                line = e.search("position fen " + fen, f"go depth {args.depth}")
                e.close()
                ms = figure(line, "time")
                total += ms
                if t == counts[0]:
                    alone[name] = ms
                if alone.get(name, 0) >= 20:
                    speedups[t].append(alone[name] / max(1, ms))
            totals[t].append(total)
        print(f"depth round {r + 1} of {args.rounds} done", flush=True)
    print(f"\ntime to depth {args.depth}, {args.search}, {len(pos)} positions x {args.rounds} rounds")
    print(f"{'threads':>8} {'sum min ms':>11} {'sum median ms':>14} {'speed-up min':>13} {'speed-up median':>16}")
    for t in counts:
        print(f"{t:>8} {min(totals[t]):>11} {statistics.median(totals[t]):>14.0f} {min(speedups[t]):>13.2f} "
              f"{statistics.median(speedups[t]):>16.2f}")


def percentile(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p / 100 * (len(v) - 1))))]


def stops(args, threads, pos):
    rng = random.Random(7)
    e = engine_for(args, threads, False)
    waits = []
    for i in range(args.stops):
        name, chess960, fen = pos[i % len(pos)]
        if chess960:
            name, chess960, fen = pos[0]
        e.send("position fen " + fen)
        e.send("go infinite")
        time.sleep(rng.uniform(0.1, 0.3))
        t0 = time.monotonic()
        e.send("stop")
        e.until(lambda l: l.startswith("bestmove"))
        waits.append((time.monotonic() - t0) * 1000)
    e.close()
    print(f"\nstop with {threads} threads, {args.search}, {len(waits)} searches: median {statistics.median(waits):.2f} ms,"
          f" 99th percentile {percentile(waits, 99):.2f} ms, largest {max(waits):.2f} ms")


def quits(args, threads, pos):
    waits = []
    for i in range(args.quits):
        e = engine_for(args, threads, False)
        e.send("position fen " + pos[0][2])
        e.send("go infinite")
        time.sleep(0.2)
        t0 = time.monotonic()
        e.send("quit")
        e.p.wait(10)
        waits.append((time.monotonic() - t0) * 1000)
        e.dir.cleanup()
    print(f"\nquit with {threads} threads, {args.search}, {len(waits)} searches: median {statistics.median(waits):.2f} ms,"
          f" largest {max(waits):.2f} ms")


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("--engine", default="build-plain/vorn")
    a.add_argument("--bench", default="build-plain/bench/vorn_bench")
    a.add_argument("--threads", default="1,2,4,8")
    a.add_argument("--rounds", type=int, default=3)
    a.add_argument("--movetime", type=int, default=1000)
    a.add_argument("--depth", type=int, default=16)
    a.add_argument("--search", default="Modern")
    a.add_argument("--hash", type=int, default=64)
    a.add_argument("--stops", type=int, default=100)
    a.add_argument("--quits", type=int, default=20)
    a.add_argument("--skip", default="")
    args = a.parse_args()
    counts = [int(t) for t in args.threads.split(",")]
    skip = set(args.skip.split(","))
    pos = positions(args.bench)
    if "speed" not in skip:
        speed(args, counts, pos)
    if "depth" not in skip:
        depth(args, counts, pos)
    if "stop" not in skip:
        stops(args, max(counts), pos)
    if "quit" not in skip:
        quits(args, max(counts), pos)


if __name__ == "__main__":
    main()
