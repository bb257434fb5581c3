#!/usr/bin/env python3
"""Appends each go it receives, behind the side to move ('w' or 'b'), to the file named by
FAKE_LOG, and answers it at once with a depth-6 Stockfish move, so that its clock moves by
little more than the increment."""

import os
import subprocess
import sys

from fakelib import white_to_move

log = open(os.environ["FAKE_LOG"], "a")
# Every other command is passed on to Stockfish, which writes straight to this process's stdout, so nothing needs relaying back.
child = subprocess.Popen(["/usr/games/stockfish"], stdin=subprocess.PIPE, text=True)
position = ["position", "startpos"]
for line in sys.stdin:
    tokens = line.split()
    if tokens[:1] == ["position"]:
        position = tokens
    elif tokens[:1] == ["go"]:
        log.write(("w " if white_to_move(position) else "b ") + line)
        log.flush()
        line = "go depth 6\n"
    child.stdin.write(line)
    child.stdin.flush()
    if tokens[:1] == ["quit"]:
        break
child.stdin.close()
child.wait()
