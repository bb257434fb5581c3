#!/usr/bin/env python3
"""The trainer's reader of the training records (tools/netgen/netdata.py)
against the tool that writes them: a short run of vorn_netgen, its own dump
and the reader's line for line, and the network's inputs of known positions.

  reader_test.py VORN_NETGEN SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

NETGEN = sys.argv[1] if len(sys.argv) > 1 else ""
SOURCE = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "tools", "netgen"))
import netdata  # noqa: E402

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


def record_of(pieces, black=False, result=1, score=0, move=(12, 28), castling=0):
    """32 bytes for pieces [(square, code)] in the documented layout."""
    pieces = sorted(pieces)
    data = bytearray(32)
    occupancy = 0
    for k, (sq, code) in enumerate(pieces):
        occupancy |= 1 << sq
        data[8 + k // 2] |= code << (4 * (k % 2))
    data[0:8] = occupancy.to_bytes(8, "little")
    data[24:26] = score.to_bytes(2, "little", signed=True)
    data[26] = result | (4 if black else 0) | castling << 3
    data[29] = 1
    data[30:32] = (move[0] | move[1] << 6).to_bytes(2, "little")
    return bytes(data)


class Reader(unittest.TestCase):
    def test_reader_reads_what_the_tool_writes(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "run.bin")
            subprocess.run([NETGEN, "play", "--out", out, "--book", os.path.join(SOURCE, "tests/tools/netgen/openings.pgn"),
                            "--games", "2", "--nodes", "1000", "--seed", "3"], check=True,
                           stderr=subprocess.DEVNULL)
            tool = subprocess.run([NETGEN, "dump", out], check=True, capture_output=True, text=True).stdout
            records = list(netdata.read(out))
            self.assertGreater(len(records), 10)
            mine = "".join("%s;%d;%d;%s\n" % (r.fen(), r.score, r.result, r.move) for r in records)
            self.assertEqual(mine, tool)
            # a piece of a record at the end is passed over
            with open(out, "ab") as f:
                f.write(b"\0" * 31)
            self.assertEqual(len(list(netdata.read(out))), len(records))
            for r in records:
                own, other = netdata.features(r)
                self.assertEqual(len(own), len(r.pieces))
                self.assertTrue(all(0 <= i < netdata.INPUTS for i in own + other))
                # each half sees its own king among its own pieces
                self.assertEqual(sum(1 for i in own if i // 64 == 5), 1)
                self.assertEqual(sum(1 for i in other if i // 64 == 5), 1)

    def test_the_start_position_looks_the_same_from_both_sides(self):
        back = [3, 1, 2, 4, 5, 2, 1, 3]
        pieces = [(f, back[f]) for f in range(8)] + [(8 + f, 0) for f in range(8)]
        pieces += [(48 + f, 8) for f in range(8)] + [(56 + f, 8 + back[f]) for f in range(8)]
        r = netdata.decode(record_of(pieces, castling=15))
        self.assertEqual(r.fen(), START)
        own, other = netdata.features(r)
        self.assertEqual(own, other)
        # White's king on e1: own colour, type 5, square 4
        self.assertIn(5 * 64 + 4, own)

    def test_inputs_follow_the_side_to_move(self):
        # White king a1, Black king h8, a White pawn on e4, Black to move
        r = netdata.decode(record_of([(0, 5), (63, 13), (28, 0)], black=True, move=(63, 62)))
        self.assertEqual(r.fen(), "7k/8/8/8/4P3/8/8/K7 b - - 0 1")
        own, other = netdata.features(r)
        # Black's half, mirrored: its king on h1 (7), White's king on a8 (56),
        # the pawn on e5 (36) as the other side's
        self.assertEqual(own, sorted([5 * 64 + 7, 384 + 5 * 64 + 56, 384 + 0 * 64 + 36]))
        self.assertEqual(other, sorted([5 * 64 + 0, 384 + 5 * 64 + 63, 0 * 64 + 28]))
        self.assertEqual(r.move, "h8g8")

    def test_broken_records_are_refused(self):
        good = record_of([(4, 5), (60, 13)], move=(4, 12))
        netdata.decode(good)
        for what, byte, value in [("a code that names no piece", 8, 0xd6), ("a result of 3", 26, 3),
                                  ("bit 7 of the flags", 26, 0x81), ("fifty 101", 28, 101),
                                  ("an en-passant file 9", 27, 9), ("a code beyond the last piece", 9, 0x05)]:
            with self.subTest(what):
                bad = bytearray(good)
                bad[byte] = value
                with self.assertRaises(ValueError):
                    netdata.decode(bytes(bad))
        with self.assertRaises(ValueError):
            netdata.decode(good[:31])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
