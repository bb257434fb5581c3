#!/usr/bin/env python3
"""Thinks FAKE_DELAY seconds (default 1.5), then plays a legal first move: over the clock of a
short time control, yet well inside the harness's hang margin."""

import os
import time
from fakelib import run, say, white_to_move

delay = float(os.environ.get("FAKE_DELAY", "1.5"))


def go(tokens, position):
    time.sleep(delay)
    say("bestmove " + ("e2e4" if white_to_move(position) else "e7e5"))


run("fake slow", go)
