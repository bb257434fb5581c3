#!/usr/bin/env python3
"""Plays real moves by passing every command to Stockfish, but ignores quit and stays up."""

import subprocess
import sys
import time

# Stockfish writes straight to this process's stdout, so nothing needs relaying back.
child = subprocess.Popen(["/usr/games/stockfish"], stdin=subprocess.PIPE, text=True)
for line in sys.stdin:
    if line.split()[:1] == ["quit"]:
        while True:
            time.sleep(60)
    child.stdin.write(line)
    child.stdin.flush()
child.stdin.close()
child.wait()
