"""A small chess board for the tactics tools: FEN in and out, the legal moves,
making a move, and moves in SAN (read and written) and in UCI form (e2e4,
e7e8q, castling as the king's two-square move). Standard chess only; it is
for reading games and EPD files, not for searching, so it is plain rather
than fast."""
import re

FILES = "abcdefgh"
VALUES = {"p": 100, "n": 300, "b": 300, "r": 500, "q": 900, "k": 10000}
KNIGHT = ((1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2))
KING = ((1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1))
ROOK_DIRS = ((1, 0), (-1, 0), (0, 1), (0, -1))
BISHOP_DIRS = ((1, 1), (1, -1), (-1, 1), (-1, -1))
SAN_RE = re.compile(r"^([NBRQK])?([a-h])?([1-8])?(x)?([a-h][1-8])(?:=?([NBRQnbrq]))?$")


def square(name):
    """'e4' -> 28 (a1 is 0, h8 is 63)."""
    if len(name) != 2 or name[0] not in FILES or name[1] not in "12345678":
        raise ValueError(f"no square: {name!r}")
    return FILES.index(name[0]) + 8 * (int(name[1]) - 1)


def square_name(sq):
    return FILES[sq % 8] + str(sq // 8 + 1)


def uci(move):
    """(from, to, promotion) -> 'e7e8q'."""
    return square_name(move[0]) + square_name(move[1]) + (move[2] or "")


class Board:
    """A position: board[sq] is a piece letter (white upper case) or None."""

    def __init__(self, fen="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"):
        fields = fen.split()
        if len(fields) < 4:
            raise ValueError(f"a FEN needs at least four fields: {fen!r}")
        rows = fields[0].split("/")
        if len(rows) != 8:
            raise ValueError(f"a FEN's board needs eight ranks: {fen!r}")
        self.board = [None] * 64
        for r, row in enumerate(rows):
            f = 0
            for c in row:
                if c.isdigit():
                    f += int(c)
                elif c.lower() in VALUES:
                    if f > 7:
                        raise ValueError(f"rank too long in FEN: {fen!r}")
                    self.board[f + 8 * (7 - r)] = c
                    f += 1
                else:
                    raise ValueError(f"bad piece {c!r} in FEN: {fen!r}")
            if f != 8:
                raise ValueError(f"a rank of the FEN is not eight squares: {fen!r}")
        if fields[1] not in ("w", "b"):
            raise ValueError(f"bad side to move in FEN: {fen!r}")
        self.white = fields[1] == "w"
        if fields[2] != "-" and not re.fullmatch(r"K?Q?k?q?", fields[2]):
            raise ValueError(f"bad castling field in FEN: {fen!r}")
        self.castling = "" if fields[2] == "-" else fields[2]
        self.ep = None if fields[3] == "-" else square(fields[3])
        self.halfmove = int(fields[4]) if len(fields) > 4 else 0
        self.fullmove = int(fields[5]) if len(fields) > 5 else 1
        for king in "Kk":
            if self.board.count(king) != 1:
                raise ValueError(f"a FEN needs one king of each side: {fen!r}")

    def copy(self):
        other = Board.__new__(Board)
        other.board = self.board[:]
        other.white, other.castling, other.ep = self.white, self.castling, self.ep
        other.halfmove, other.fullmove = self.halfmove, self.fullmove
        return other

    def own(self, piece):
        return piece is not None and piece.isupper() == self.white

    def fen(self, full=True):
        rows = []
        for r in range(7, -1, -1):
            row, empty = "", 0
            for f in range(8):
                p = self.board[f + 8 * r]
                if p is None:
                    empty += 1
                else:
                    row += (str(empty) if empty else "") + p
                    empty = 0
            rows.append(row + (str(empty) if empty else ""))
        parts = ["/".join(rows), "w" if self.white else "b", self.castling or "-",
                 square_name(self.ep) if self.ep is not None else "-"]
        if full:
            parts += [str(self.halfmove), str(self.fullmove)]
        return " ".join(parts)

    def attackers(self, sq, by_white):
        """The squares of the pieces of that colour that attack the square."""
        f0, r0 = sq % 8, sq // 8
        found = []

        def look(df, dr, kinds):
            f, r = f0 + df, r0 + dr
            if 0 <= f < 8 and 0 <= r < 8:
                p = self.board[f + 8 * r]
                if p is not None and p.isupper() == by_white and p.lower() in kinds:
                    found.append(f + 8 * r)

        for df in (-1, 1):
            look(df, -1 if by_white else 1, "p")
        for df, dr in KNIGHT:
            look(df, dr, "n")
        for df, dr in KING:
            look(df, dr, "k")
        for dirs, kinds in ((ROOK_DIRS, "rq"), (BISHOP_DIRS, "bq")):
            for df, dr in dirs:
                f, r = f0 + df, r0 + dr
                while 0 <= f < 8 and 0 <= r < 8:
                    p = self.board[f + 8 * r]
                    if p is not None:
                        if p.isupper() == by_white and p.lower() in kinds:
                            found.append(f + 8 * r)
                        break
                    f, r = f + df, r + dr
        return found

    def attacked(self, sq, by_white):
        """Whether a piece of that colour attacks the square."""
        return bool(self.attackers(sq, by_white))

    def king(self, white):
        return self.board.index("K" if white else "k")

    def in_check(self):
        return self.attacked(self.king(self.white), not self.white)

    def pseudo_moves(self):
        moves = []
        forward = 8 if self.white else -8
        start_rank, last_rank = (1, 7) if self.white else (6, 0)
        for sq, p in enumerate(self.board):
            if not self.own(p):
                continue
            kind, f0, r0 = p.lower(), sq % 8, sq // 8
            if kind == "p":
                targets = []
                one = sq + forward
                if self.board[one] is None:
                    targets.append(one)
                    if r0 == start_rank and self.board[one + forward] is None:
                        targets.append(one + forward)
                for df in (-1, 1):
                    if 0 <= f0 + df < 8:
                        t = one + df
                        if (self.board[t] is not None and not self.own(self.board[t])) or t == self.ep:
                            targets.append(t)
                for t in targets:
                    if t // 8 == last_rank:
                        moves += [(sq, t, promo) for promo in "qrbn"]
                    else:
                        moves.append((sq, t, None))
                continue
            steps = KNIGHT if kind == "n" else KING if kind == "k" else None
            if steps:
                for df, dr in steps:
                    f, r = f0 + df, r0 + dr
                    if 0 <= f < 8 and 0 <= r < 8 and not self.own(self.board[f + 8 * r]):
                        moves.append((sq, f + 8 * r, None))
            else:
                dirs = ROOK_DIRS if kind == "r" else BISHOP_DIRS if kind == "b" else ROOK_DIRS + BISHOP_DIRS
                for df, dr in dirs:
                    f, r = f0 + df, r0 + dr
                    while 0 <= f < 8 and 0 <= r < 8:
                        t = f + 8 * r
                        if self.own(self.board[t]):
                            break
                        moves.append((sq, t, None))
                        if self.board[t] is not None:
                            break
                        f, r = f + df, r + dr
        # castling: the king and rook on their squares, the squares between
        # empty, and the king neither in check nor passing an attacked square
        home = 0 if self.white else 56
        for right, rook, between, path in (("K", 7, (5, 6), (4, 5, 6)), ("Q", 0, (1, 2, 3), (4, 3, 2))):
            right = right if self.white else right.lower()
            if right not in self.castling:
                continue
            if self.board[home + 4] != ("K" if self.white else "k") or \
                    self.board[home + rook] != ("R" if self.white else "r"):
                continue
            if any(self.board[home + s] is not None for s in between):
                continue
            if any(self.attacked(home + s, not self.white) for s in path):
                continue
            moves.append((home + 4, home + path[2], None))
        return moves

    def is_legal(self, move):
        """Whether a move of pseudo_moves leaves its own king safe."""
        after = self.copy()
        after.push(move)
        return not after.attacked(after.king(self.white), after.white)

    def legal_moves(self):
        return [m for m in self.pseudo_moves() if self.is_legal(m)]

    def is_capture(self, move):
        p = self.board[move[0]]
        return self.board[move[1]] is not None or (p.lower() == "p" and move[1] == self.ep)

    def captured_value(self, move):
        if not self.is_capture(move):
            return 0
        target = self.board[move[1]]
        return VALUES[target.lower()] if target else VALUES["p"]

    def push(self, move):
        """Makes a move (from, to, promotion) without checking that it is legal."""
        fr, to, promo = move
        p = self.board[fr]
        kind = p.lower()
        capture = self.is_capture(move)
        if kind == "p" and to == self.ep:
            self.board[to + (-8 if self.white else 8)] = None
        if kind == "k" and abs(to - fr) == 2:
            rook_from, rook_to = (fr + 3, fr + 1) if to > fr else (fr - 4, fr - 1)
            self.board[rook_to], self.board[rook_from] = self.board[rook_from], None
        self.board[to], self.board[fr] = p, None
        if promo:
            self.board[to] = promo.upper() if self.white else promo.lower()
        # the en passant square only when a pawn can take there, as most
        # programs write it, so that one position has one FEN
        self.ep = None
        if kind == "p" and abs(to - fr) == 16:
            theirs = "p" if self.white else "P"
            if any(0 <= to % 8 + df < 8 and self.board[to + df] == theirs for df in (-1, 1)):
                self.ep = (fr + to) // 2
        for sq, right in ((4, "KQ"), (0, "Q"), (7, "K"), (60, "kq"), (56, "q"), (63, "k")):
            if fr == sq or to == sq:
                self.castling = "".join(c for c in self.castling if c not in right)
        self.halfmove = 0 if kind == "p" or capture else self.halfmove + 1
        if not self.white:
            self.fullmove += 1
        self.white = not self.white

    def san(self, move):
        """The move in SAN, with + or # when it gives check or mate."""
        fr, to, promo = move
        kind = self.board[fr].lower()
        if kind == "k" and abs(to - fr) == 2:
            text = "O-O" if to > fr else "O-O-O"
        else:
            capture = self.is_capture(move)
            if kind == "p":
                text = (FILES[fr % 8] + "x" if capture else "") + square_name(to)
                text += "=" + promo.upper() if promo else ""
            else:
                rivals = [m[0] for m in self.legal_moves()
                          if m[1] == to and m[0] != fr and self.board[m[0]].lower() == kind]
                hint = ""
                if rivals:
                    if all(r % 8 != fr % 8 for r in rivals):
                        hint = FILES[fr % 8]
                    elif all(r // 8 != fr // 8 for r in rivals):
                        hint = str(fr // 8 + 1)
                    else:
                        hint = square_name(fr)
                text = kind.upper() + hint + ("x" if capture else "") + square_name(to)
        after = self.copy()
        after.push(move)
        if after.in_check():
            text += "#" if not after.legal_moves() else "+"
        return text

    def parse_san(self, text, legal=None):
        """The move a SAN text names among the legal moves (the board's own, or
        the UCI strings given, say, by an engine); raises ValueError when it
        names none or more than one."""
        # the board's own moves are checked for legality only once they match
        moves = self.pseudo_moves() if legal is None else [self.parse_uci(m, check=False) for m in legal]
        san = re.sub(r"[+#!?]+$", "", text.strip())
        if san in ("O-O", "0-0", "O-O-O", "0-0-0"):
            home = 0 if self.white else 56
            to = home + (6 if len(san) == 3 else 2)
            found = [m for m in moves if m[0] == home + 4 and m[1] == to
                     and self.board[home + 4] in ("K", "k") and self.own(self.board[home + 4])]
        else:
            m = SAN_RE.match(san)
            if not m:
                raise ValueError(f"not a move in SAN: {text!r}")
            piece, file_hint, rank_hint, _, dest, promo = m.groups()
            kind = (piece or "P").lower()
            to = square(dest)
            found = []
            for mv in moves:
                p = self.board[mv[0]]
                if p is None or p.lower() != kind or mv[1] != to:
                    continue
                if kind == "k" and abs(mv[1] - mv[0]) == 2:
                    continue  # castling is written O-O, never as the king's step
                if file_hint and mv[0] % 8 != FILES.index(file_hint):
                    continue
                if rank_hint and mv[0] // 8 != int(rank_hint) - 1:
                    continue
                if (mv[2] or "") != (promo or "").lower():
                    continue
                found.append(mv)
        if legal is None:
            found = [mv for mv in found if self.is_legal(mv)]
        if len(found) != 1:
            raise ValueError(f"{text!r} names {'no' if not found else 'more than one'} legal move"
                             f" in {self.fen()}")
        return found[0]

    def parse_uci(self, text, check=True):
        m = re.fullmatch(r"([a-h][1-8])([a-h][1-8])([qrbn]?)", text.strip())
        if not m:
            raise ValueError(f"not a move in UCI form: {text!r}")
        move = (square(m.group(1)), square(m.group(2)), m.group(3) or None)
        if check and move not in self.legal_moves():
            raise ValueError(f"{text} is no legal move in {self.fen()}")
        return move


def perft(board, depth):
    if depth == 0:
        return 1
    total = 0
    for m in board.legal_moves():
        after = board.copy()
        after.push(m)
        total += perft(after, depth - 1)
    return total
