#!/usr/bin/env python3
"""The tactics tools (tools/tactics): SAN read into the engine's UCI moves
(against the moves the built vorn lists, and the board's own), SAN written and
read back, the board's move generator against the engine's, the EPD reader,
the suite maker's rules, run_suite.py against fake engines that answer, die or
hang, and the committed suite itself. No timed search runs.

  tactics_test.py VORN
"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest
from types import SimpleNamespace

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "tools", "tactics"))
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import board  # noqa: E402
import epd  # noqa: E402
import make_suite  # noqa: E402
import run_suite  # noqa: E402
from uci_engine import Engine  # noqa: E402

VORN = sys.argv[1] if len(sys.argv) > 1 else ""
SUITE = os.path.join(SOURCE, "tools", "tactics", "vorn-tactics.epd")

# (FEN, SAN, the move in UCI form, or None where the SAN names no legal move
# or more than one)
SAN_CASES = [
    ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"),
    ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1c1"),
    ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0+", "e1c1"),
    ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", "e8g8"),
    ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8"),
    ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Kg1", None),  # castling is no king's step
    ("r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O", None),  # no right
    ("r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "O-O", None),  # through an attacked square
    ("r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "O-O-O", "e1c1"),
    ("r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", "O-O-O", "e1c1"),  # b1 attacked: the king passes not
    ("8/P7/8/8/8/8/8/k6K w - - 0 1", "a8=Q", "a7a8q"),
    ("8/P7/8/8/8/8/8/k6K w - - 0 1", "a8N", "a7a8n"),
    ("8/P7/8/8/8/8/8/k6K w - - 0 1", "a8", None),  # a promotion needs its piece
    ("1r6/P7/8/8/8/8/8/k6K w - - 0 1", "axb8=R+", "a7b8r"),
    ("1r6/P7/8/8/8/8/8/k6K w - - 0 1", "axb8=Q", "a7b8q"),
    ("k7/8/8/8/8/8/p7/1R5K b - - 0 1", "axb1=Q+", "a2b1q"),
    ("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nbd2", "b1d2"),
    ("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nfd2", "f1d2"),
    ("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nd2", None),  # two knights reach d2
    ("4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R1a3", "a1a3"),
    ("4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R5a3", "a5a3"),
    ("4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "Raa3", None),
    ("4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "Qa1b2", "a1b2"),
    ("4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "Qab2", None),
    ("4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "Q1b2", None),
    ("4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "Qcb2", "c1b2"),
    ("4r1k1/8/8/8/8/8/4N3/1N2K3 w - - 0 1", "Nc3", "b1c3"),  # the other knight is pinned
    ("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"),
    ("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "dxe3", "d4e3"),
    ("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "exd6", None),  # no en passant square
    ("4k3/8/8/8/8/2n5/1P6/4B1K1 w - - 0 1", "bxc3", "b2c3"),
    ("4k3/8/8/8/8/2n5/1P6/4B1K1 w - - 0 1", "Bxc3", "e1c3"),
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3!?", "g1f3"),
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e5", None),
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Zz9", None),
]

# (FEN, UCI move, its SAN as written)
SAN_WRITTEN = [
    ("4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"),
    ("4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a3b2", "Q3b2"),
    ("4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "c1b2", "Qcb2"),
    ("4r1k1/8/8/8/8/8/4N3/1N2K3 w - - 0 1", "b1c3", "Nc3"),
    ("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"),
    ("1r6/P7/8/8/8/8/8/k6K w - - 0 1", "a7b8q", "axb8=Q"),
    ("k7/8/8/8/8/8/p7/1R5K b - - 0 1", "a2b1q", "axb1=Q+"),
    ("3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O+"),
    ("3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "O-O"),
    ("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7", "Qxf7#"),
]

# positions for the move generators to agree on
GEN_POSITIONS = [row[0] for row in SAN_CASES] + [
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",  # en passant would expose the king
]


@unittest.skipUnless(VORN, "needs the vorn binary as its argument")
class SanAgainstEngine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.engine = Engine([VORN], cwd=cls.folder.name)
        cls.engine.handshake()

    @classmethod
    def tearDownClass(cls):
        cls.engine.close()
        cls.folder.cleanup()

    def test_san_to_uci_with_the_engines_moves_and_the_boards(self):
        for fen, san, want in SAN_CASES:
            b = board.Board(fen)
            for legal in (self.engine.legal_moves(fen), None):
                with self.subTest(fen=fen, san=san, engine=legal is not None):
                    if want is None:
                        self.assertRaises(ValueError, b.parse_san, san, legal)
                    else:
                        self.assertEqual(board.uci(b.parse_san(san, legal)), want)

    def test_move_generator_agrees_with_the_engine(self):
        for fen in GEN_POSITIONS:
            with self.subTest(fen=fen):
                mine = sorted(board.uci(m) for m in board.Board(fen).legal_moves())
                self.assertEqual(mine, sorted(self.engine.legal_moves(fen)))


class Board(unittest.TestCase):
    def test_perft(self):
        for fen, depth, nodes in [
                ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902),
                ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039),
                ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238),
                ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467),
                ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379)]:
            with self.subTest(fen=fen):
                self.assertEqual(board.perft(board.Board(fen), depth), nodes)

    def test_san_written(self):
        for fen, move, want in SAN_WRITTEN:
            with self.subTest(fen=fen, move=move):
                b = board.Board(fen)
                self.assertEqual(b.san(b.parse_uci(move)), want)

    def test_every_san_written_reads_back(self):
        for fen in GEN_POSITIONS:
            b = board.Board(fen)
            for m in b.legal_moves():
                with self.subTest(fen=fen, move=board.uci(m)):
                    self.assertEqual(b.parse_san(b.san(m)), m)

    def test_moves_made_and_fen_written(self):
        b = board.Board()
        for move in ("e2e4", "c7c5", "e4e5", "d7d5", "e5d6", "e8d7", "g1f3", "d7d6", "f1c4", "h7h6", "e1g1"):
            b.push(b.parse_uci(move))
        self.assertEqual(b.fen(), "rnbq1bnr/pp2ppp1/3k3p/2p5/2B5/5N2/PPPP1PPP/RNBQ1RK1 b - - 1 6")
        b = board.Board()
        b.push(b.parse_uci("e2e4"))  # no black pawn can take: no en passant square
        self.assertEqual(b.fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")

    def test_bad_fens(self):
        for fen in ("", "8/8/8/8/8/8/8/8 w - -", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -",
                    "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -",
                    "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9"):
            with self.subTest(fen=fen):
                self.assertRaises(ValueError, board.Board, fen)


class Epd(unittest.TestCase):
    def test_lines(self):
        line = ('r3k2r/8/8/8/8/8/8/R3K2R w KQkq - bm O-O O-O-O; am Kf1; hmvc 7; fmvn 30; '
                'id "a; \\"b\\""; c0 "x y";')
        p = epd.parse_line(line, 3)
        self.assertEqual(p.fields, ["r3k2r/8/8/8/8/8/8/R3K2R", "w", "KQkq", "-"])
        self.assertEqual(p.ops, {"bm": ["O-O", "O-O-O"], "am": ["Kf1"], "hmvc": ["7"], "fmvn": ["30"],
                                 "id": ['a; "b"'], "c0": ["x y"]})
        self.assertEqual(p.fen(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 30")
        self.assertEqual(p.id(), 'a; "b"')
        bare = epd.parse_line("4k3/8/8/8/8/8/8/4K3 b - -", 9)
        self.assertEqual((bare.ops, bare.fen(), bare.id()), ({}, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "line 9"))
        for skipped in ("", "   ", "# a note"):
            self.assertIsNone(epd.parse_line(skipped))

    def test_bad_lines(self):
        for line in ("4k3/8/8/8/8/8/8/4K3 w -",  # three fields
                     "4k3/8/8/8/8/8/8/4K3 x - - bm Kd2;",  # side to move
                     "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2",  # no semicolon
                     "4k3/8/8/8/8/8/8/4K3 w - - ; bm Kd2;",  # semicolon without opcode
                     '4k3/8/8/8/8/8/8/4K3 w - - id "open;',  # quote not closed
                     '4k3/8/8/8/8/8/8/4K3 w - - "id" Kd2;'):  # quoted opcode
            with self.subTest(line=line):
                self.assertRaises(ValueError, epd.parse_line, line)


def oracle_lines(best, second):
    return [("e2e4",) + best, ("d2d4",) + second]


class SuiteRules(unittest.TestCase):
    ARGS = SimpleNamespace(margin=150, max_eval=600, mate_max=8)

    def test_judge(self):
        for best, second, passes in [
                (("cp", 200), ("cp", 50), True),
                (("cp", 199), ("cp", 50), False),  # 149 apart
                (("cp", -100), ("cp", -400), True),  # the one defence
                (("cp", 599), ("cp", 0), True),
                (("cp", 600), ("cp", 0), False),  # decided
                (("cp", -650), ("cp", -900), False),
                (("cp", 100), ("mate", -3), True),  # every other move is mated
                (("mate", 3), ("cp", 100), True),
                (("mate", 9), ("cp", 100), False),  # too long
                (("mate", 3), ("mate", 5), False),  # two ways to mate
                (("mate", 3), ("cp", 600), False),  # won without the mate too
                (("mate", -2), ("mate", -1), False)]:
            with self.subTest(best=best, second=second):
                self.assertEqual(make_suite.judge(oracle_lines(best, second), self.ARGS) is None, passes)

    def test_obvious_and_classes(self):
        # (FEN before the opponent's last move, that move, the best move,
        #  whether it is obvious, its class)
        cases = [
            # the rook checks where the king takes it: a sacrifice
            ("4k3/8/8/3p4/4N3/8/8/3RK3 b - - 0 1", "d5e4", "d1d8", None, "sacrifice"),
            ("4k3/3n4/8/4p3/3N4/8/8/3RK3 w - - 0 1", "d4f5", "d7f6", None, "quiet"),
            # a recapture on the square the last move took on
            ("4k3/3r4/8/3p4/8/8/3Q4/3RK3 w - - 0 1", "d2d5", "d7d5", "recapture", "capture"),
            # a knight attacked by a pawn stepping away to a safe square
            ("4k3/8/8/8/8/2n5/1P6/4K3 w - - 0 1", "e1f1", "c3a4", "retreat", "quiet"),
            # the queen takes a pawn that a pawn defends: a sacrifice
            ("4k3/8/2p5/3p4/8/8/8/3QK3 b - - 0 1", "e8e7", "d1d5", None, "sacrifice"),
            # the queen takes a rook nothing defends
            ("4k3/8/8/3r4/8/8/8/3QK3 b - - 0 1", "e8e7", "d1d5", None, "capture"),
            ("4k3/1P6/8/8/8/8/8/4K3 b - - 0 1", "e8e7", "b7b8q", None, "capture"),
        ]
        for fen, last, best, why, cls in cases:
            with self.subTest(fen=fen, best=best):
                before = board.Board(fen)
                last_move = before.parse_uci(last)
                b = before.copy()
                b.push(last_move)
                move = b.parse_uci(best)
                self.assertEqual(make_suite.obvious(b, move, (before, last_move)), why)
                self.assertEqual(make_suite.move_class(b, move, [(best, "cp", 300)]), cls)
        b = board.Board("4k3/8/8/8/8/8/8/R3K3 w - - 0 1")
        self.assertEqual(make_suite.move_class(b, b.parse_uci("a1a8"), [("a1a8", "mate", 1)]), "mate")

    def test_pgn_move_text(self):
        body = ('1. e4 {book} e5 {+0.1/3 0.1s} 2. Nf3 $1 (2. f4 exf4 (2... d5) 3. Nf3) Nc6; a note\n'
                '3. Bb5 a6 4. O-O 1-0')
        self.assertEqual(make_suite.san_moves(body), ["e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "O-O"])


FAKE = r'''#!/usr/bin/env python3
import sys
sys.path.insert(0, {tools!r})
import board
MODE = {mode!r}
b = board.Board()
searches = 0
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "uci":
        print("id name fake" if MODE != "mute" else "", flush=True)
        if MODE != "mute":
            print("uciok", flush=True)
    elif words[0] == "isready":
        print("readyok", flush=True)
    elif words[0] == "position":
        b = board.Board(" ".join(words[2:8]))
    elif words[:3] == ["go", "perft", "1"]:
        for m in b.legal_moves():
            print(board.uci(m) + ": 1")
        print()
        print("Nodes searched: %d" % len(b.legal_moves()), flush=True)
    elif words[0] == "go":
        searches += 1
        if searches == 2 and MODE == "die":
            sys.exit(3)
        if searches == 2 and MODE == "hang":
            continue
        print("bestmove " + sorted(board.uci(m) for m in b.legal_moves())[0], flush=True)
    elif words[0] == "quit":
        break
'''

# the fake engines play the first legal move in UCI order: a2a3 here, then
# a7a8b, then b1a3
FAKE_SUITE = """# three positions
rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm a3; id "one";
8/P7/8/8/8/8/8/k6K w - - bm a8=B; id "two";

4r1k1/8/8/8/8/8/4N3/1N2K3 w - - bm Nd2; am Nc3; id "three";
4r1k1/8/8/8/8/8/4N3/1N2K3 w - - bm Nd4; id "illegal";
4r1k1/8/8/8/8/8/4N3/1N2K4 w - - bm Nc3; id "bad fen";
"""
BAD_LINES = ["illegal: bad position: 'Nd4' names no legal move in 4r1k1/8/8/8/8/8/4N3/1N2K3 w - - 0 1",
             "bad fen: bad position: a rank of the FEN is not eight squares: '4r1k1/8/8/8/8/8/4N3/1N2K4 w - - 0 1'"]


class RunSuite(unittest.TestCase):
    def run_fake(self, mode, *extra):
        with tempfile.TemporaryDirectory() as tmp:
            fake = os.path.join(tmp, "fake")
            with open(fake, "w") as f:
                f.write(FAKE.format(tools=os.path.join(SOURCE, "tools", "tactics"), mode=mode))
            os.chmod(fake, os.stat(fake).st_mode | stat.S_IXUSR)
            suite = os.path.join(tmp, "suite.epd")
            with open(suite, "w") as f:
                f.write(FAKE_SUITE)
            done = subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "tactics", "run_suite.py"),
                                   "--engine", fake, "--epd", suite, "--movetime", "10", "--grace", "2",
                                   "--startup", "2", *extra], capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout.splitlines(), done.stderr

    def test_answers_counted(self):
        code, out, _ = self.run_fake("good", "--options", "Search=Modern Move Overhead=30")
        self.assertEqual(code, 0)
        self.assertEqual(out[:-1], ["three: bm Nd2 (b1d2), engine b1a3"] + BAD_LINES)
        self.assertRegex(out[-1], r"^solved 2 of 5 \(40\.0%\) in \d+\.\d s at 10 ms a position$")

    def test_engine_that_dies_or_hangs(self):
        for mode, reason in (("die", "engine ended (exit code 3) while waiting for go movetime"),
                             ("hang", "engine did not answer go movetime within 2.01 s")):
            with self.subTest(mode=mode):
                code, out, _ = self.run_fake(mode)
                self.assertEqual(code, 0)
                # started again after the fault, it plays on
                self.assertEqual(out, [f"two: {reason}", "three: bm Nd2 (b1d2), engine b1a3"] + BAD_LINES +
                                 [out[-1]])
                self.assertTrue(out[-1].startswith("solved 1 of 5 "))

    def test_engine_that_never_starts(self):
        code, out, err = self.run_fake("mute")
        self.assertEqual((code, out), (2, []))
        self.assertIn("did not answer uci within 2 s", err)

    def test_options(self):
        self.assertEqual(run_suite.parse_options(" Search=Modern  Move Overhead=30 Hash=64 "),
                         [("Search", "Modern"), ("Move Overhead", "30"), ("Hash", "64")])
        self.assertEqual(run_suite.parse_options(""), [])
        for bad in ("Search", "Search=Modern Hash", "=5"):
            with self.subTest(bad=bad):
                self.assertRaises(ValueError, run_suite.parse_options, bad)


@unittest.skipUnless(os.path.exists(SUITE), "no suite committed yet")
class CommittedSuite(unittest.TestCase):
    def test_every_position_reads_and_its_move_is_legal(self):
        positions = epd.read_file(SUITE)
        self.assertGreater(len(positions), 0)
        ids = [p.id() for p in positions]
        self.assertEqual(ids, [f"vorn-tactics-{i:03d}" for i in range(1, len(positions) + 1)])
        for p in positions:
            with self.subTest(id=p.id()):
                b = board.Board(p.fen())
                self.assertFalse(b.in_check())
                self.assertEqual(len(p.ops["bm"]), 1)
                move = b.parse_san(p.ops["bm"][0])
                self.assertEqual(b.san(move), p.ops["bm"][0])  # written as SAN is written
                self.assertEqual(len(p.ops["acd"]), 1)
                self.assertTrue(("ce" in p.ops) != ("dm" in p.ops))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
