#!/usr/bin/env python3
"""Plays a UCI engine against a weakened Stockfish under real clocks.

Engine A (the one under test) and engine B (Stockfish with its strength
limited) run as child processes speaking UCI over pipes.  A third process, a
plain Stockfish, is the referee: it lists the legal moves of every position
and gives its FEN and checkers, so no rule is judged by the tested engine's
own code.  The harness keeps both clocks itself with a monotonic timer.

Faults counted per engine: loss on time, illegal move, crash, hang (no
bestmove within its clock plus a margin), and a process still alive 2 s after
"quit".  A fault ends the game as a loss for the side that made it.  The exit
status is 0 only when neither engine made any fault.

Only the Python standard library is used.
"""

import argparse
import collections
import datetime
import os
import queue
import random
import re
import select
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STOCKFISH = "/usr/games/stockfish"

HANDSHAKE_TIMEOUT = 10.0   # seconds for uciok / readyok
REFEREE_TIMEOUT = 10.0     # seconds for one referee answer
QUIT_GRACE = 2.0           # seconds an engine gets to exit after "quit"

FAULTS = ("time", "illegal", "crash", "hang", "quit")
FAULT_LABELS = {
    "time": "loss on time",
    "illegal": "illegal move",
    "crash": "crash",
    "hang": "hang",
    "quit": "no exit on quit",
}

PERFT_LINE_RE = re.compile(r"^([a-h][1-8][a-h][1-8][qrbn]?): (\d+)$")


class HarnessError(Exception):
    """Something went wrong that is nobody's fault but the harness's or the referee's."""


class EngineDied(Exception):
    """The child process closed its output or its input pipe broke."""


class ReadTimeout(Exception):
    """No full line arrived before the deadline."""


class Interrupted(Exception):
    """The match is being stopped; the game in progress is dropped."""


class EngineFault(Exception):
    """An engine broke a rule; kind is one of FAULTS."""

    def __init__(self, kind, detail):
        super().__init__(detail)
        self.kind = kind
        self.detail = detail


# Every child process, so that all of them can be killed on any way out.
_live = set()
_live_lock = threading.Lock()


def kill_all_children():
    with _live_lock:
        procs = list(_live)
    for p in procs:
        p.kill()


class Proc:
    """A child process with line reads that always have a deadline."""

    def __init__(self, argv, name):
        self.name = name
        # stderr goes to a temporary file: it can never fill a pipe and block
        # the child, and its tail can still be shown after a crash.
        self.errfile = tempfile.TemporaryFile()
        try:
            # A session of its own, so a kill reaches anything the engine
            # started too (wrapper scripts, helper processes).
            self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=self.errfile, bufsize=0, start_new_session=True)
        except OSError as e:
            self.errfile.close()
            raise HarnessError(f"cannot start {argv[0]}: {e}")
        self.fd = self.p.stdout.fileno()
        self.buf = b""
        self.eof = False
        with _live_lock:
            _live.add(self)

    def alive(self):
        return self.p.poll() is None

    def send(self, text):
        try:
            self.p.stdin.write(text.encode())
            self.p.stdin.flush()
        except (BrokenPipeError, OSError, ValueError):
            raise EngineDied(f"{self.name}: input pipe closed")

    def readline(self, deadline):
        while True:
            nl = self.buf.find(b"\n")
            if nl >= 0:
                line, self.buf = self.buf[:nl], self.buf[nl + 1:]
                return line.decode("utf-8", "replace").rstrip("\r")
            if self.eof:
                raise EngineDied(f"{self.name}: output closed")
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise ReadTimeout(self.name)
            ready, _, _ = select.select([self.fd], [], [], remaining)
            if ready:
                data = os.read(self.fd, 65536)
                if data:
                    self.buf += data
                else:
                    self.eof = True

    def wait_exit(self, timeout):
        try:
            self.p.wait(timeout=timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    def stderr_tail(self, limit=600):
        try:
            self.errfile.seek(0, os.SEEK_END)
            size = self.errfile.tell()
            self.errfile.seek(max(0, size - limit))
            return self.errfile.read().decode("utf-8", "replace").strip()
        except (OSError, ValueError):
            return ""

    def kill(self):
        if self.p.poll() is None:
            try:
                os.killpg(self.p.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                try:
                    self.p.kill()
                except ProcessLookupError:
                    pass
        try:
            self.p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        for f in (self.p.stdin, self.p.stdout):
            try:
                f.close()
            except OSError:
                pass
        try:
            self.errfile.close()
        except OSError:
            pass
        with _live_lock:
            _live.discard(self)


# ---------------------------------------------------------------- referee

class Position:
    """What the referee says about one position."""

    def __init__(self, fen, legal, in_check):
        self.fen = fen
        self.legal = legal
        self.in_check = in_check
        fields = fen.split()
        self.board = fields[0]
        self.stm = fields[1]
        self.halfmove = int(fields[4]) if len(fields) > 4 else 0
        # Piece placement, side to move, castling rights, en-passant square:
        # the fields that make two positions the same for repetition.
        self.key = " ".join(fields[:4])


class Referee:
    """A plain Stockfish that answers rule questions and nothing else."""

    def __init__(self, path=STOCKFISH):
        self.proc = Proc([path], "referee")
        try:
            self._expect("uci\n", "uciok")
            self._expect("isready\n", "readyok")
        except (EngineDied, ReadTimeout) as e:
            self.proc.kill()
            raise HarnessError(f"referee {path} did not start: {e}")

    def _expect(self, text, token, collect=None):
        self.proc.send(text)
        deadline = time.monotonic() + REFEREE_TIMEOUT
        while True:
            line = self.proc.readline(deadline)
            if collect is not None:
                collect.append(line)
            if line.startswith(token):
                return line

    def query(self, moves):
        cmd = "position startpos" + (" moves " + " ".join(moves) if moves else "")
        try:
            board = []
            self._expect(cmd + "\nd\n", "Checkers:", board)
            out = []
            # Asked only after "d" has answered: the perft listing is printed
            # by a search thread and must not interleave with the board.
            nodes_line = self._expect("go perft 1\n", "Nodes searched:", out)
        except (EngineDied, ReadTimeout) as e:
            raise HarnessError(f"referee failed on '{cmd}': {e}")
        fen = next((l[len("Fen:"):].strip() for l in board if l.startswith("Fen:")), None)
        if fen is None:
            raise HarnessError(f"referee gave no FEN for '{cmd}'")
        checkers = board[-1][len("Checkers:"):].strip()
        legal = set()
        for line in out:
            m = PERFT_LINE_RE.match(line.strip())
            if m:
                legal.add(m.group(1))
        if int(nodes_line.split(":")[1]) != len(legal):
            raise HarnessError(f"referee move list and node count disagree on '{cmd}'")
        return Position(fen, legal, bool(checkers))

    def close(self):
        try:
            self.proc.send("quit\n")
            self.proc.wait_exit(QUIT_GRACE)
        except EngineDied:
            pass
        self.proc.kill()


def insufficient_material(board):
    """Bare kings, a lone minor piece, or bishops that all stand on one square colour."""
    pieces = []
    rank = 7
    for row in board.split("/"):
        file = 0
        for c in row:
            if c.isdigit():
                file += int(c)
            else:
                if c not in "Kk":
                    pieces.append((c.lower(), (rank + file) % 2))
                file += 1
        rank -= 1
    if not pieces:
        return True
    if len(pieces) == 1 and pieces[0][0] in "nb":
        return True
    if all(kind == "b" for kind, _ in pieces) and len({colour for _, colour in pieces}) == 1:
        return True
    return False


# ---------------------------------------------------------------- engines

class Engine:
    """One side of the match as seen by one game slot; restarts its process after a crash or hang."""

    def __init__(self, label, argv, stats, verbose, options_for=None):
        self.label = label
        self.argv = argv
        # Called after each handshake with this engine; returns the setoption pairs.
        self.options_for = options_for or (lambda engine: [])
        self.stats = stats
        self.verbose = verbose
        self.proc = None
        self.name = os.path.basename(argv[0])
        self.uci_options = {}

    def ensure_started(self):
        if self.proc is not None and self.proc.alive():
            return
        if self.proc is not None:
            self.proc.kill()
        self.proc = Proc(self.argv, f"engine {self.label}")
        try:
            self.proc.send("uci\n")
            deadline = time.monotonic() + HANDSHAKE_TIMEOUT
            while True:
                line = self.proc.readline(deadline)
                if line.startswith("id name "):
                    self.name = line[len("id name "):].strip() or self.name
                elif line.startswith("option name "):
                    self._note_option(line)
                elif line.strip() == "uciok":
                    break
            for name, value in self.options_for(self):
                self.proc.send(f"setoption name {name} value {value}\n")
        except EngineDied:
            raise EngineFault("crash", f"exited during the uci handshake{self._tail()}")
        except ReadTimeout:
            raise EngineFault("hang", f"no uciok within {HANDSHAKE_TIMEOUT:g} s")

    def _note_option(self, line):
        m = re.match(r"option name (.+?) type (\S+)(.*)$", line)
        if not m:
            return
        rest = m.group(3).split()
        info = {"type": m.group(2)}
        for key in ("min", "max", "default"):
            if key in rest and rest.index(key) + 1 < len(rest):
                info[key] = rest[rest.index(key) + 1]
        self.uci_options[m.group(1)] = info

    def _tail(self):
        tail = self.proc.stderr_tail() if self.proc else ""
        return f"; stderr: {tail}" if tail and self.verbose else ""

    def new_game(self):
        self.ensure_started()
        try:
            self.proc.send("ucinewgame\nisready\n")
            deadline = time.monotonic() + HANDSHAKE_TIMEOUT
            while self.proc.readline(deadline).strip() != "readyok":
                pass
        except EngineDied:
            raise EngineFault("crash", f"exited before the game{self._tail()}")
        except ReadTimeout:
            raise EngineFault("hang", f"no readyok within {HANDSHAKE_TIMEOUT:g} s")

    def think(self, position_cmd, go_cmd, timeout):
        """Sends the position and go; returns (move, depth or None, seconds used)."""
        depth = None
        t0 = time.monotonic()
        try:
            self.proc.send(position_cmd + "\n" + go_cmd + "\n")
            deadline = t0 + timeout
            while True:
                line = self.proc.readline(deadline)
                tokens = line.split()
                if not tokens:
                    continue
                if tokens[0] == "bestmove":
                    elapsed = time.monotonic() - t0
                    move = tokens[1] if len(tokens) > 1 else ""
                    break
                if tokens[0] == "info" and "depth" in tokens and "string" not in tokens[:2]:
                    i = tokens.index("depth")
                    if i + 1 < len(tokens) and tokens[i + 1].isdigit():
                        depth = int(tokens[i + 1])
        except EngineDied:
            raise EngineFault("crash", f"exited while thinking{self._tail()}")
        except ReadTimeout:
            self.kill()
            raise EngineFault("hang", f"no bestmove within {timeout:.2f} s")
        self.stats.record_move(self.label, depth, elapsed)
        return move, depth, elapsed

    def check_alive(self):
        if self.proc is not None and not self.proc.alive():
            raise EngineFault("crash", f"exited while its opponent was thinking{self._tail()}")

    def quit(self):
        """Sends quit and gives the process QUIT_GRACE seconds; returns False when it stays up."""
        if self.proc is None:
            return True
        ok = True
        if self.proc.alive():
            try:
                self.proc.send("quit\n")
                ok = self.proc.wait_exit(QUIT_GRACE)
            except EngineDied:
                ok = True
        self.proc.kill()
        self.proc = None
        return ok

    def kill(self):
        if self.proc is not None:
            self.proc.kill()


# ---------------------------------------------------------------- match bookkeeping

class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.moves = {"A": 0, "B": 0}
        self.depth_sum = {"A": 0, "B": 0}
        self.depth_count = {"A": 0, "B": 0}
        self.time_sum = {"A": 0.0, "B": 0.0}
        self.faults = {label: dict.fromkeys(FAULTS, 0) for label in "AB"}
        self.score = {"W": 0, "D": 0, "L": 0}
        self.move_cap_draws = 0
        self.games = []   # finished games, as dicts
        self.clock_left = {"A": [], "B": []}   # seconds on each clock when a game ended

    def record_clock_left(self, label, seconds):
        with self.lock:
            self.clock_left[label].append(seconds)

    def record_move(self, label, depth, elapsed):
        with self.lock:
            self.moves[label] += 1
            self.time_sum[label] += elapsed
            if depth is not None:
                self.depth_sum[label] += depth
                self.depth_count[label] += 1

    def record_fault(self, label, kind):
        with self.lock:
            self.faults[label][kind] += 1

    def total_faults(self):
        return sum(sum(f.values()) for f in self.faults.values())


def parse_tc(text):
    m = re.fullmatch(r"\s*([0-9]*\.?[0-9]+)\s*(?:\+\s*([0-9]*\.?[0-9]+))?\s*", text)
    if not m:
        raise argparse.ArgumentTypeError(f"time control '{text}' is not BASE or BASE+INC in seconds")
    base = float(m.group(1))
    inc = float(m.group(2)) if m.group(2) else 0.0
    if base <= 0:
        raise argparse.ArgumentTypeError("the base time must be above 0")
    return base, inc


def tc_tag(base, inc, movestogo):
    text = f"{base:g}"
    if movestogo:
        text = f"{movestogo}/{text}"
    if inc:
        text += f"+{inc:g}"
    return text


def side_name(stm):
    return "White" if stm == "w" else "Black"


class Game:
    """One game between the slot's two engines, judged by the slot's referee."""

    def __init__(self, args, rnd, a_white, engines, referee, stats, log, stop):
        self.args = args
        self.stop = stop
        self.rnd = rnd
        self.a_white = a_white
        self.engines = engines
        self.referee = referee
        self.stats = stats
        self.log = log

    def play(self):
        args = self.args
        white = self.engines["A" if self.a_white else "B"]
        black = self.engines["B" if self.a_white else "A"]
        by_side = {"w": white, "b": black}
        base, inc = args.tc
        clocks = {"w": base, "b": base}
        to_go = {"w": args.movestogo, "b": args.movestogo}
        moves = []
        seen = collections.Counter()
        # Both games of a colour-swapped pair get the same random opening.
        rng = random.Random(f"{args.seed}-{(self.rnd - 1) // 2}")
        started = datetime.datetime.now()

        outcome = None   # (result, termination tag, comment)
        for side in ("w", "b"):
            try:
                by_side[side].new_game()
            except EngineFault as f:
                outcome = self._fault(by_side[side], side, f)
                break

        pos = self.referee.query(moves) if outcome is None else None
        while outcome is None:
            seen[pos.key] += 1
            outcome = self._judge(pos, seen, len(moves))
            if outcome:
                break
            stm = pos.stm
            eng = by_side[stm]
            if len(moves) < args.random_plies:
                moves.append(rng.choice(sorted(pos.legal)))
                pos = self.referee.query(moves)
                continue
            position_cmd = "position startpos" + (" moves " + " ".join(moves) if moves else "")
            go = (f"go wtime {max(0, int(clocks['w'] * 1000))} btime {max(0, int(clocks['b'] * 1000))}"
                  f" winc {int(inc * 1000)} binc {int(inc * 1000)}")
            if args.movestogo:
                go += f" movestogo {to_go[stm]}"
            try:
                move, depth, elapsed = eng.think(position_cmd, go, clocks[stm] + args.hang_margin)
                clocks[stm] -= elapsed
                if self.args.verbose:
                    self.log(f"  game {self.rnd} ply {len(moves) + 1} {side_name(stm)} ({eng.label}) "
                             f"{move or '-'} depth {depth if depth is not None else '-'} "
                             f"{elapsed * 1000:.0f} ms, clock {clocks[stm]:.3f} s")
                if clocks[stm] < 0:
                    raise EngineFault("time", f"used {elapsed:.3f} s, clock {clocks[stm]:.3f} s")
                clocks[stm] += inc
                if args.movestogo:
                    to_go[stm] -= 1
                    if to_go[stm] == 0:
                        clocks[stm] += base
                        to_go[stm] = args.movestogo
                if move not in pos.legal:
                    raise EngineFault("illegal", f"plays illegal move '{move}'")
            except EngineFault as f:
                outcome = self._fault(eng, stm, f)
                break
            moves.append(move)
            pos = self.referee.query(moves)
            other = "b" if stm == "w" else "w"
            try:
                by_side[other].check_alive()
            except EngineFault as f:
                outcome = self._fault(by_side[other], other, f)

        result, termination, comment = outcome
        self.stats.record_clock_left(white.label, clocks["w"])
        self.stats.record_clock_left(black.label, clocks["b"])
        with self.stats.lock:
            if result == "1/2-1/2":
                self.stats.score["D"] += 1
                if termination == "adjudication":
                    self.stats.move_cap_draws += 1
            elif (result == "1-0") == self.a_white:
                self.stats.score["W"] += 1
            else:
                self.stats.score["L"] += 1
        return {
            "round": self.rnd,
            "date": started.strftime("%Y.%m.%d"),
            "white": white.name,
            "black": black.name,
            "white_label": white.label,
            "black_label": black.label,
            "result": result,
            "termination": termination,
            "comment": comment,
            "moves": moves,
        }

    def _judge(self, pos, seen, plies):
        mover = "b" if pos.stm == "w" else "w"
        if not pos.legal:
            if pos.in_check:
                return ("1-0" if mover == "w" else "0-1", "normal", f"{side_name(mover)} mates")
            return ("1/2-1/2", "normal", "Draw by stalemate")
        if pos.halfmove >= 100:
            return ("1/2-1/2", "normal", "Draw by fifty-move rule")
        if seen[pos.key] >= 3:
            return ("1/2-1/2", "normal", "Draw by threefold repetition")
        if insufficient_material(pos.board):
            return ("1/2-1/2", "normal", "Draw by insufficient material")
        if plies >= self.args.max_plies:
            return ("1/2-1/2", "adjudication", f"Draw by move cap of {self.args.max_plies} plies")
        return None

    def _fault(self, eng, side, fault):
        if self.stop.is_set():
            # The engines were killed to stop the match: that is no fault of theirs.
            raise Interrupted
        self.stats.record_fault(eng.label, fault.kind)
        if fault.kind in ("crash", "hang"):
            eng.kill()   # started afresh for the next game
        termination = {"time": "time forfeit", "illegal": "rules infraction"}.get(fault.kind, "abandoned")
        what = {"time": "loses on time: ", "illegal": "", "crash": "crashed: ", "hang": "hung: "}[fault.kind]
        comment = f"{side_name(side)} ({eng.label}) {what}{fault.detail}"
        self.log(f"  fault: game {self.rnd}, engine {eng.label} ({side_name(side)}): "
                 f"{FAULT_LABELS[fault.kind]}: {fault.detail}")
        return ("0-1" if side == "w" else "1-0", termination, comment)


def pgn_escape(value):
    return value.replace("\\", "\\\\").replace('"', '\\"')


def format_pgn(game, tc, site, elos):
    tags = [
        ("Event", "Vorn match"),
        ("Site", site),
        ("Date", game["date"]),
        ("Round", str(game["round"])),
        ("White", game["white"]),
        ("Black", game["black"]),
        ("Result", game["result"]),
        ("TimeControl", tc),
        ("Termination", game["termination"]),
        ("PlyCount", str(len(game["moves"]))),
    ]
    for colour, label in (("White", game["white_label"]), ("Black", game["black_label"])):
        if elos.get(label):
            tags.append((colour + "Elo", str(elos[label])))
    out = [f'[{k} "{pgn_escape(v)}"]' for k, v in tags]
    out.append("")
    tokens = []
    for i, mv in enumerate(game["moves"]):
        if i % 2 == 0:
            tokens.append(f"{i // 2 + 1}.")
        tokens.append(mv)
    tokens.append("{" + game["comment"].replace("}", ")") + "}")
    tokens.append(game["result"])
    line = ""
    for tok in tokens:
        if line and len(line) + 1 + len(tok) > 79:
            out.append(line)
            line = tok
        else:
            line = f"{line} {tok}" if line else tok
    out.append(line)
    return "\n".join(out) + "\n\n"


def elo_interval(wins, draws, losses):
    """Elo difference of a score and its 95% interval, from the trinomial
    variance of the per-game score; None where the score is 0% or 100%."""
    import math
    n = wins + draws + losses
    if n == 0:
        return None
    mean = (wins + 0.5 * draws) / n
    if mean <= 0 or mean >= 1:
        return None
    var = (wins * (1 - mean) ** 2 + draws * (0.5 - mean) ** 2 + losses * mean ** 2) / n
    half = 1.959964 * math.sqrt(var / n)

    def elo(p):
        p = min(max(p, 1e-6), 1 - 1e-6)
        return -400 * math.log10(1 / p - 1)

    return elo(mean), elo(mean - half), elo(mean + half)


def elo_text(wins, draws, losses):
    r = elo_interval(wins, draws, losses)
    if r is None:
        return "n/a (no games, or every game won or lost)"
    e, lo, hi = r
    return f"{e:+.0f} (95% interval {lo:+.0f} .. {hi:+.0f})"


def options_text(options):
    return "".join(f", {name}={value}" for name, value in options)


def option_pair(text):
    name, sep, value = text.partition("=")
    if not sep or not name.strip():
        raise argparse.ArgumentTypeError(f"{text!r}: expected NAME=VALUE")
    return name.strip(), value.strip()


class Match:
    def __init__(self, args):
        self.args = args
        self.stats = Stats()
        self.print_lock = threading.Lock()
        self.pgn_lock = threading.Lock()
        self.errors = []
        self.stop = threading.Event()
        self.slots = []   # each game slot's engines, for the names they report
        self.elo_note = ""
        self.elos = {}
        self.quit_checked = []

    def log(self, text):
        with self.print_lock:
            print(text, flush=True)

    def opponent_options(self, engine):
        """Limits engine B's strength.

        An out-of-range UCI_Elo would be ignored without a word, leaving the
        engine at its default strength, so the value is clamped to the range
        the engine advertises and the summary says so.
        """
        info = engine.uci_options.get("UCI_Elo")
        asked = self.args.opponent_elo
        elo = asked
        if info and "min" in info and "max" in info:
            lo, hi = int(info["min"]), int(info["max"])
            elo = min(max(asked, lo), hi)
            if elo != asked:
                self.elo_note = f" (asked {asked}; this build accepts {lo}..{hi})"
        elif not info:
            self.elo_note = " (engine B has no UCI_Elo option)"
        self.elos["B"] = elo
        return [("UCI_LimitStrength", "true"), ("UCI_Elo", str(elo))] + self.args.opponent_option

    def engine_options(self, engine):
        return list(self.args.engine_option)

    def plain_opponent_options(self, engine):
        return list(self.args.opponent_option)

    def worker(self, games_q):
        engines = {}
        referee = None
        try:
            referee = Referee(self.args.referee)
            engines["A"] = Engine("A", [self.args.engine], self.stats, self.args.verbose,
                                  self.engine_options)
            # --opponent-elo 0: engine B plays at its own strength
            engines["B"] = Engine("B", [self.args.opponent], self.stats, self.args.verbose,
                                  self.opponent_options if self.args.opponent_elo > 0
                                  else self.plain_opponent_options)
            self.slots.append(engines)
            while not self.stop.is_set():
                try:
                    rnd = games_q.get_nowait()
                except queue.Empty:
                    break
                a_white = rnd % 2 == 1
                game = Game(self.args, rnd, a_white, engines, referee, self.stats, self.log, self.stop).play()
                with self.stats.lock:
                    self.stats.games.append(game)
                    done = len(self.stats.games)
                self.write_pgn()
                a_side = "White" if game["white_label"] == "A" else "Black"
                self.log(f"game {rnd} ({done}/{self.args.games} done): A is {a_side}: "
                         f"{game['result']} {game['comment']} ({len(game['moves'])} plies)")
        except Interrupted:
            pass
        except Exception as e:
            # A referee failure or a harness bug: stop the match rather than hang it.
            # Once the match is stopping, errors from killed processes are expected.
            if not self.stop.is_set():
                self.errors.append(str(e) if isinstance(e, HarnessError) else f"{type(e).__name__}: {e}")
                self.stop.set()
        finally:
            for label, eng in engines.items():
                if self.stop.is_set():
                    eng.kill()
                elif not eng.quit():
                    self.stats.record_fault(label, "quit")
                    self.log(f"  fault: engine {label} still running {QUIT_GRACE:g} s after quit")
            if referee is not None:
                referee.close()

    def write_pgn(self):
        tc = tc_tag(*self.args.tc, self.args.movestogo)
        site = socket.gethostname() or "?"
        with self.stats.lock:
            games = sorted(self.stats.games, key=lambda g: g["round"])
        text = "".join(format_pgn(g, tc, site, self.elos) for g in games)
        # Rewritten whole after every game, so a cut-short match still leaves a sound file.
        with self.pgn_lock:
            tmp = self.args.pgn + ".tmp"
            with open(tmp, "w") as f:
                f.write(text)
            os.replace(tmp, self.args.pgn)

    def run(self):
        games_q = queue.Queue()
        for rnd in range(1, self.args.games + 1):
            games_q.put(rnd)
        workers = [threading.Thread(target=self.worker, args=(games_q,), daemon=True)
                   for _ in range(min(self.args.concurrency, self.args.games))]
        for t in workers:
            t.start()
        for t in workers:
            while t.is_alive():
                t.join(0.2)

    def summary(self):
        s = self.stats
        a, b = self.args.engine, self.args.opponent
        names = self.slots[0] if self.slots else {}
        name = {x: names[x].name if x in names else "?" for x in "AB"}
        lines = [
            "=== match summary ===",
            f"engine A       {name['A']} ({a})" + options_text(self.args.engine_option),
            f"engine B       {name['B']} ({b})"
            + (f", UCI_Elo {self.elos.get('B', self.args.opponent_elo)}{self.elo_note}"
               if self.args.opponent_elo > 0 else "") + options_text(self.args.opponent_option),
            f"time control   {tc_tag(*self.args.tc, self.args.movestogo)}"
            + (f" (movestogo {self.args.movestogo})" if self.args.movestogo else ""),
            f"games          {len(s.games)}",
            f"score A        W {s.score['W']}  D {s.score['D']}  L {s.score['L']}  "
            f"({s.score['W'] + 0.5 * s.score['D']:g}/{len(s.games)})",
            f"elo A - B      {elo_text(s.score['W'], s.score['D'], s.score['L'])}",
            f"move-cap draws {s.move_cap_draws}",
            f"{'':22}{'A':>10}{'B':>10}",
        ]

        def row(label, fn):
            lines.append(f"{label:22}" + "".join(f"{fn(x):>10}" for x in "AB"))

        row("moves", lambda x: s.moves[x])
        row("avg depth", lambda x: f"{s.depth_sum[x] / s.depth_count[x]:.1f}" if s.depth_count[x] else "n/a")
        row("avg time/move ms", lambda x: f"{1000 * s.time_sum[x] / s.moves[x]:.1f}" if s.moves[x] else "n/a")
        row("clock left at end ms", lambda x: f"{1000 * sum(s.clock_left[x]) / len(s.clock_left[x]):.0f}"
            if s.clock_left[x] else "n/a")
        row("min clock left ms", lambda x: f"{1000 * min(s.clock_left[x]):.0f}" if s.clock_left[x] else "n/a")
        for kind in FAULTS:
            row(FAULT_LABELS[kind], lambda x: s.faults[x][kind])
        lines.append(f"faults total   {s.total_faults()}")
        lines.append(f"pgn            {self.args.pgn}")
        return "\n".join(lines)


def parse_args(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--engine", default=os.path.join(REPO_ROOT, "build", "vorn"),
                    help="engine A, the one under test (default: build/vorn)")
    ap.add_argument("--opponent", default=STOCKFISH, help="engine B (default: %(default)s)")
    ap.add_argument("--referee", default=STOCKFISH, help="Stockfish used to judge the rules")
    ap.add_argument("--opponent-elo", type=int, default=1320,
                    help="UCI_Elo for engine B; 0 plays it at full strength")
    ap.add_argument("--engine-option", type=option_pair, action="append", default=[],
                    metavar="NAME=VALUE", help="a setoption for engine A (repeatable)")
    ap.add_argument("--opponent-option", type=option_pair, action="append", default=[],
                    metavar="NAME=VALUE", help="a setoption for engine B (repeatable)")
    ap.add_argument("--games", type=int, default=2)
    ap.add_argument("--tc", type=parse_tc, default=parse_tc("2+0.02"),
                    help="BASE+INC in seconds, e.g. 2+0.02; with --movestogo, BASE per that many moves")
    ap.add_argument("--movestogo", type=int, default=0,
                    help="moves per time control; the clock gets BASE again after each such block")
    ap.add_argument("--pgn", default="match.pgn")
    ap.add_argument("--concurrency", type=int, default=1, help="games played at once")
    ap.add_argument("--seed", type=int, default=None, help="seed for the random opening plies")
    ap.add_argument("--random-plies", type=int, default=0,
                    help="plies picked at random from the legal moves before the engines play")
    ap.add_argument("--max-plies", type=int, default=300, help="a game this long is drawn")
    ap.add_argument("--hang-margin", type=float, default=5.0,
                    help="seconds past its clock before a silent engine is killed as hung")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args(argv)
    if args.games < 1 or args.concurrency < 1 or args.max_plies < 1 or args.movestogo < 0:
        ap.error("--games, --concurrency and --max-plies must be at least 1, --movestogo at least 0")
    if args.seed is None:
        args.seed = int.from_bytes(os.urandom(4), "little")
    for flag in ("engine", "opponent", "referee"):
        path = getattr(args, flag)
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            ap.error(f"--{flag} {path}: not an executable file")
    args.pgn = os.path.abspath(args.pgn)
    shared = os.path.realpath(os.path.join(REPO_ROOT, "..", "shared"))
    if os.path.realpath(args.pgn).startswith(shared + os.sep):
        ap.error("the PGN must not be written into ../shared")
    return args


def main(argv=None):
    args = parse_args(argv)
    match = Match(args)

    def on_term(signum, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, on_term)

    print(f"match: {args.games} games, tc {tc_tag(*args.tc, args.movestogo)}, "
          f"concurrency {args.concurrency}, seed {args.seed}", flush=True)
    if 3 * args.concurrency > (os.cpu_count() or 1):
        print(f"warning: {args.concurrency} games at once need {3 * args.concurrency} processes "
              f"on {os.cpu_count()} cores; clocks may suffer", flush=True)
    status = 0
    try:
        match.run()
    except KeyboardInterrupt:
        match.stop.set()
        kill_all_children()
        print("interrupted; games finished so far are in the PGN", file=sys.stderr)
        status = 130
    finally:
        kill_all_children()
    if match.stats.games:
        match.write_pgn()
    print(match.summary(), flush=True)
    if match.errors:
        for e in match.errors:
            print(f"harness error: {e}", file=sys.stderr)
        return 2
    if status:
        return status
    return 1 if match.stats.total_faults() else 0


if __name__ == "__main__":
    sys.exit(main())
