#!/usr/bin/env python3
"""Reads the network's training records that vorn_netgen writes.

Each record is 32 bytes, little-endian (doc/network-data.md):

  0..7    occupancy, bit s for square s (a1 = 0, h1 = 7, a8 = 56, h8 = 63)
  8..23   a 4-bit code per occupied square in ascending order, the first in
          the low half of byte 8: 0..5 White P N B R Q K, 8..13 Black
  24..25  score, centipawns, side to move's view (int16)
  26      bits 0..1 result for the side to move (0 loss, 1 draw, 2 win),
          bit 2 Black to move, bits 3..6 castling K Q k q
  27      en-passant file plus one, 0 for none
  28      half-moves since the last capture or pawn move
  29      move number (255 for any beyond)
  30..31  best move: bits 0..5 from, bits 6..11 to

As a module: read(path) yields Record objects, read_files(paths) the same
for several files (a piece shorter than a record at a file's end, left by a
run stopped while writing, is passed over); features(record) gives the
network's input indices. As a program:

  netdata.py dump FILE      one line a record: FEN;score;result;move
  netdata.py stats FILE...  the records, results and mean score
"""

import struct
import sys

RECORD_BYTES = 32
PIECE_LETTERS = "PNBRQK"
# inputs of one side's half of the network: colour (own, other) x piece
# type x square
INPUTS = 768


class Record:
    """One training position, decoded."""

    __slots__ = ("pieces", "black_to_move", "castling", "ep_file", "fifty", "move_number", "score", "result",
                 "move")

    def __init__(self):
        self.pieces = []  # (square 0..63, colour 0 White / 1 Black, type 0..5 P N B R Q K)
        self.black_to_move = False
        self.castling = ""  # a subset of "KQkq", "" for none
        self.ep_file = 0  # 1..8 for a..h, 0 for none
        self.fifty = 0
        self.move_number = 1
        self.score = 0  # centipawns, side to move's view
        self.result = 1  # side to move's view: 0 loss, 1 draw, 2 win
        self.move = ""  # the search's best move, e.g. "g1f3"

    def fen(self):
        board = [""] * 64
        for sq, colour, kind in self.pieces:
            letter = PIECE_LETTERS[kind]
            board[sq] = letter.lower() if colour else letter
        ranks = []
        for rank in range(7, -1, -1):
            text, empty = "", 0
            for file in range(8):
                c = board[rank * 8 + file]
                if not c:
                    empty += 1
                    continue
                if empty:
                    text += str(empty)
                empty = 0
                text += c
            if empty:
                text += str(empty)
            ranks.append(text)
        ep = "-"
        if self.ep_file:
            ep = "abcdefgh"[self.ep_file - 1] + ("3" if self.black_to_move else "6")
        return "%s %s %s %s %d %d" % ("/".join(ranks), "b" if self.black_to_move else "w", self.castling or "-", ep,
                                      self.fifty, self.move_number)


def square_name(sq):
    return "abcdefgh"[sq % 8] + str(sq // 8 + 1)


def decode(data):
    """A Record from 32 bytes; ValueError when they break the layout."""
    if len(data) != RECORD_BYTES:
        raise ValueError("a record is %d bytes, not %d" % (RECORD_BYTES, len(data)))
    occupancy, = struct.unpack_from("<Q", data, 0)
    score, flags, ep_file, fifty, move_number, move_bits = struct.unpack_from("<hBBBBH", data, 24)
    r = Record()
    count = 0
    kings = [0, 0]
    for sq in range(64):
        if not occupancy >> sq & 1:
            continue
        if count == 32:
            raise ValueError("more than 32 pieces")
        code = data[8 + count // 2] >> (4 * (count % 2)) & 15
        if code & 7 > 5:
            raise ValueError("piece code %d names no piece" % code)
        colour, kind = code >> 3, code & 7
        if kind == 5:
            kings[colour] += 1
        r.pieces.append((sq, colour, kind))
        count += 1
    if kings != [1, 1]:
        raise ValueError("not one king each")
    for k in range(count, 32):
        if data[8 + k // 2] >> (4 * (k % 2)) & 15:
            raise ValueError("a piece code beyond the last piece")
    frm, to = move_bits & 63, move_bits >> 6 & 63
    if flags & 0x80 or flags & 3 > 2 or ep_file > 8 or fifty > 100 or move_bits >> 12 or frm == to:
        raise ValueError("a field out of its range")
    r.result = flags & 3
    r.black_to_move = bool(flags & 4)
    r.castling = "".join(c for k, c in enumerate("KQkq") if flags & (8 << k))
    r.ep_file = ep_file
    r.fifty = fifty
    r.move_number = move_number
    r.score = score
    r.move = square_name(frm) + square_name(to)
    return r


def read(path):
    """Yields the records of one file in order."""
    with open(path, "rb") as f:
        while True:
            data = f.read(RECORD_BYTES)
            if len(data) < RECORD_BYTES:
                return
            yield decode(data)


def read_files(paths):
    for p in paths:
        yield from read(p)


def features(r):
    """The active inputs of the two halves of the network, side to move's
    first: for each piece, (colour is the half's own ? 0 : 1) * 384 +
    type * 64 + square, the square mirrored (rank 1 <-> rank 8) in Black's
    half, so that each half sees the board from its own side."""
    halves = []
    for side in ((1, 0) if r.black_to_move else (0, 1)):
        mirror = 56 if side == 1 else 0
        halves.append(sorted((0 if colour == side else 1) * 384 + kind * 64 + (sq ^ mirror)
                             for sq, colour, kind in r.pieces))
    return halves[0], halves[1]


def main(argv):
    if len(argv) == 3 and argv[1] == "dump":
        out = sys.stdout
        for r in read(argv[2]):
            out.write("%s;%d;%d;%s\n" % (r.fen(), r.score, r.result, r.move))
        return 0
    if len(argv) >= 3 and argv[1] == "stats":
        count, results, total = 0, [0, 0, 0], 0
        for r in read_files(argv[2:]):
            count += 1
            results[r.result] += 1
            total += r.score
        print("%d records; side to move won %d, drew %d, lost %d; mean score %.1f" %
              (count, results[2], results[1], results[0], total / count if count else 0.0))
        return 0
    sys.stderr.write("usage: netdata.py dump FILE | netdata.py stats FILE...\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
