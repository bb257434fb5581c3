"""A UCI engine as the tactics tools drive it: a process whose lines a reader
thread collects, so that every wait has a timeout and an engine that dies or
stops answering is an EngineError with a clear message, never a hang."""
import os
import queue
import subprocess
import threading
import time


class EngineError(Exception):
    pass


class Engine:
    def __init__(self, command, cwd=None, name=None):
        self.name = name or os.path.basename(command[0])
        try:
            self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True, bufsize=1, cwd=cwd)
        except OSError as e:
            raise EngineError(f"{self.name}: cannot start {command[0]}: {e}") from e
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)  # the end of the output: the engine is gone

    def send(self, line):
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError, ValueError) as e:
            raise EngineError(f"{self.name} is gone ({self._exit()}): could not send {line!r}") from e

    def _exit(self):
        try:
            code = self.proc.wait(timeout=1)
        except subprocess.TimeoutExpired:
            return "still running"
        return f"exit code {code}" if code >= 0 else f"killed by signal {-code}"

    def read_until(self, done, timeout, what):
        """The lines up to and with the first for which done(line) is true;
        EngineError when the engine ends first or timeout seconds pass."""
        deadline = time.monotonic() + timeout
        got = []
        while True:
            left = deadline - time.monotonic()
            try:
                line = self.lines.get(timeout=max(left, 0)) if left > 0 else self.lines.get_nowait()
            except queue.Empty:
                raise EngineError(f"{self.name} did not answer {what} within {timeout:g} s") from None
            if line is None:
                self.lines.put(None)
                raise EngineError(f"{self.name} ended ({self._exit()}) while waiting for {what}")
            got.append(line)
            if done(line):
                return got

    def handshake(self, options=(), timeout=30):
        """uci, the options as setoption lines, and isready; the lines of the
        answer to uci."""
        self.send("uci")
        lines = self.read_until(lambda l: l == "uciok", timeout, "uci")
        for name, value in options:
            self.send(f"setoption name {name} value {value}")
        self.ready(timeout)
        return lines

    def ready(self, timeout=30):
        self.send("isready")
        return self.read_until(lambda l: l == "readyok", timeout, "isready")

    def legal_moves(self, fen, timeout=30):
        """The legal moves in UCI form, as the engine's go perft 1 lists them."""
        self.send(f"position fen {fen}")
        self.send("go perft 1")
        lines = self.read_until(lambda l: l.startswith("Nodes searched"), timeout, "go perft 1")
        return [l.split(":")[0] for l in lines if ":" in l and not l.startswith(("Nodes", "info"))]

    def close(self):
        if self.proc.poll() is None:
            try:
                self.send("quit")
                self.proc.wait(timeout=5)
            except (EngineError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
