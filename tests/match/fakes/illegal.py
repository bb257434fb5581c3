#!/usr/bin/env python3
"""Answers every go with the move in FAKE_MOVE (default e2e5, never legal for either side at
its first turn); FAKE_MOVE may be 0000, (none), or empty for a bare 'bestmove'."""

import os
from fakelib import run, say

move = os.environ.get("FAKE_MOVE", "e2e5")
run("fake illegal", lambda go, pos: say(f"bestmove {move}".rstrip()))
