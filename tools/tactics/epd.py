"""EPD lines: the four fields of a position (placement, side, castling, en
passant) and operations, each an opcode, its operands and a semicolon, as in
   r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id "x";
Quoted operands may hold spaces and semicolons. Lines that are empty or start
with # are no positions."""
import re


class Position:
    def __init__(self, fields, ops, line_no=0):
        self.fields = fields  # the four position fields
        self.ops = ops  # opcode -> list of operands, in the order of the line
        self.line_no = line_no

    def id(self):
        return self.ops.get("id", [f"line {self.line_no}"])[0]

    def fen(self):
        """A whole FEN: the four fields and the move counters of the hmvc and
        fmvn operations, else 0 and 1."""
        half = self.ops.get("hmvc", ["0"])[0]
        full = self.ops.get("fmvn", ["1"])[0]
        return " ".join(self.fields + [half, full])


TOKEN = re.compile(r'\s*(?:"((?:[^"\\]|\\.)*)"|(;)|([^\s;"]+))')


def parse_line(line, line_no=0):
    """The Position of an EPD line, None for an empty or # line; ValueError for
    a line that is no EPD."""
    text = line.strip()
    if not text or text.startswith("#"):
        return None
    parts = text.split(None, 4)
    if len(parts) < 4:
        raise ValueError(f"line {line_no}: an EPD line needs four position fields: {text!r}")
    fields, rest = parts[:4], parts[4] if len(parts) > 4 else ""
    if fields[1] not in ("w", "b"):
        raise ValueError(f"line {line_no}: bad side to move {fields[1]!r}")
    ops, current, pos = {}, None, 0
    while pos < len(rest):
        m = TOKEN.match(rest, pos)
        if not m or m.end() == pos:
            if rest[pos:].strip():
                raise ValueError(f"line {line_no}: unreadable operation near {rest[pos:]!r}")
            break
        pos = m.end()
        quoted, semi, word = m.groups()
        if semi:
            if current is None:
                raise ValueError(f"line {line_no}: a semicolon without an opcode")
            ops[current[0]] = current[1]
            current = None
        elif current is None:
            if quoted is not None or not re.fullmatch(r"[A-Za-z][A-Za-z0-9_]{0,14}", word):
                raise ValueError(f"line {line_no}: bad opcode {quoted if word is None else word!r}")
            current = (word, [])
        else:
            current[1].append(re.sub(r'\\(.)', r'\1', quoted) if quoted is not None else word)
    if current is not None:
        raise ValueError(f"line {line_no}: operation {current[0]!r} has no closing semicolon")
    return Position(fields, ops, line_no)


def read_file(path):
    """The positions of an EPD file; ValueError names the first bad line."""
    with open(path, encoding="utf-8") as f:
        return [p for n, line in enumerate(f, 1) if (p := parse_line(line, n)) is not None]


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'
