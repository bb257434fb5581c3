"""The UCI chatter every fake engine shares; each fake supplies its own answer to go."""

import sys


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def run(name, on_go, on_quit=lambda: sys.exit(0)):
    """Reads commands until end of input; on_go gets the tokens of go and of the last position."""
    position = ["position", "startpos"]
    for line in sys.stdin:
        tokens = line.split()
        if not tokens:
            continue
        if tokens[0] == "uci":
            say(f"id name {name}")
            say("uciok")
        elif tokens[0] == "isready":
            say("readyok")
        elif tokens[0] == "position":
            position = tokens
        elif tokens[0] == "go":
            on_go(tokens, position)
        elif tokens[0] == "quit":
            on_quit()


def white_to_move(position):
    """True when white moves next after a 'position startpos moves ...' command."""
    moves = position[position.index("moves") + 1:] if "moves" in position else []
    return len(moves) % 2 == 0
