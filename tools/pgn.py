"""Reading the PGN files of the engine's games: moves in coordinate notation
(e2e4, e7e8q) and comments in braces, as the match runner (tests/match/match.py)
and fastchess write them. The tools read leniently (read_games, read_file);
the match harness's own check reads strictly (parse_strict) and refuses what
its writer must never produce."""
import re

TAG_RE = re.compile(r'^\[(\w+) "((?:[^"\\]|\\.)*)"\]$')
MOVE_RE = re.compile(r'^[a-h][1-8][a-h][1-8][qrbn]?$')
# a comment, or a move in coordinate notation anywhere in the move text
TOKEN_RE = re.compile(r'\{([^}]*)\}|([a-h][1-8][a-h][1-8][qrbn]?)')
RESULTS = ('1-0', '0-1', '1/2-1/2')


class Game:
    """One game: its tags (name -> value) and its move text."""

    def __init__(self, tags, body):
        self.tags = tags
        self.body = body

    def from_start(self):
        """True for a game from the standard start position (no FEN or SetUp tag)."""
        return 'FEN' not in self.tags and 'SetUp' not in self.tags

    def result(self):
        """The Result tag when it is a finished game's ("1-0", "0-1", "1/2-1/2"), else None."""
        value = self.tags.get('Result')
        return value if value in RESULTS else None

    def tokens(self):
        """Yields ('move', "e2e4") and ('comment', text) in the order of the move text."""
        for tok in TOKEN_RE.finditer(self.body):
            if tok.group(2):
                yield 'move', tok.group(2)
            else:
                yield 'comment', tok.group(1)


def read_games(text):
    """Yields the games of a PGN text. A game starts at its [Event tag; the
    lines at its top that begin with "[" are its tags (a line that is no tag
    is passed over) and the rest is its move text. Nothing is refused, so a
    damaged game reads as far as it goes."""
    for chunk in re.split(r'\n(?=\[Event )', text):
        lines = chunk.split('\n')
        tags = {}
        i = 0
        while i < len(lines) and (not lines[i].strip() or lines[i].lstrip().startswith('[')):
            m = TAG_RE.match(lines[i].strip())
            if m:
                tags[m.group(1)] = m.group(2)
            i += 1
        yield Game(tags, '\n'.join(lines[i:]))


def read_file(path):
    """The games of a PGN file (read_games), bytes that are no UTF-8 replaced."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    return list(read_games(text))


def parse_strict(text):
    """Splits a PGN into games of (tags, moves, result token): tag sections and
    move sections separated by blank lines, every tag line well formed, move
    numbers in their places; raises ValueError on anything else."""
    games = []
    blocks = re.split(r'\n\s*\n', text.strip())
    if len(blocks) % 2:
        raise ValueError("tag sections and move sections do not pair up")
    for head, body in zip(blocks[0::2], blocks[1::2]):
        tags = {}
        for line in head.splitlines():
            m = TAG_RE.match(line)
            if not m:
                raise ValueError(f"bad tag line: {line!r}")
            tags[m.group(1)] = m.group(2)
        body = re.sub(r'\{[^}]*\}', ' ', body)
        tokens = body.split()
        if not tokens:
            raise ValueError("empty move section")
        result = tokens.pop()
        moves = []
        for tok in tokens:
            if re.fullmatch(r'\d+\.', tok):
                if int(tok[:-1]) != len(moves) // 2 + 1 or len(moves) % 2:
                    raise ValueError(f"move number {tok} out of place")
            elif MOVE_RE.match(tok):
                moves.append(tok)
            else:
                raise ValueError(f"bad move token {tok!r}")
        games.append((tags, moves, result))
    return games
