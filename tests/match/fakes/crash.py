#!/usr/bin/env python3
"""Exits with status 3 as soon as it is told to go."""

import sys
from fakelib import run

run("fake crash", lambda go, pos: sys.exit(3))
