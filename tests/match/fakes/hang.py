#!/usr/bin/env python3
"""Answers the handshake but never answers go."""

from fakelib import run

run("fake hang", lambda go, pos: None)
