#!/usr/bin/env python3
"""tools/pgn.py, the PGN reader of the Python tools: the lenient reading of
tools/fit_wdl.py and tools/endgame_openings.py (run here on a small PGN in a
temporary folder), the strict reading of the match harness's check, and a
PGN the match runner writes read back by both."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "match"))
import endgame_openings  # noqa: E402
import fit_wdl  # noqa: E402
import match  # noqa: E402
import pgn  # noqa: E402

# Two finished games from the start position with scores in the comments
# (a book move first), one from a FEN, and one without a result.
GAMES = """[Event "Vorn match"]
[Round "1"]
[Result "1-0"]

1. e2e4 {book} e7e5 {-0.20/10 0.1s} 2. d1h5 {+1.50/12 0.2s} b8c6 {-0.35/9 0.1s}
3. f1c4 {+2.00/11} g8f6 {-5.00/8} 4. h5f7 {+M1/1} 1-0

[Event "Vorn match"]
[Round "2"]
[Result "1/2-1/2"]
[Termination "adjudication"]

1. g1f3 {+0.10/10 0.1s} g8f6 {+0.05/10 0.1s} 1/2-1/2

[Event "Vorn match"]
[Round "3"]
[SetUp "1"]
[FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"]
[Result "1-0"]

1. e2e4 {+5.00/20} 1-0

[Event "Vorn match"]
[Round "4"]

1. d2d4 {+0.30/8}
"""


class Lenient(unittest.TestCase):
    def test_games_tags_and_tokens(self):
        games = list(pgn.read_games(GAMES))
        self.assertEqual([g.tags.get("Round") for g in games], ["1", "2", "3", "4"])
        self.assertEqual([g.result() for g in games], ["1-0", "1/2-1/2", "1-0", None])
        self.assertEqual([g.from_start() for g in games], [True, True, False, True])
        self.assertEqual(games[1].tags["Termination"], "adjudication")
        self.assertEqual(list(games[1].tokens()), [("move", "g1f3"), ("comment", "+0.10/10 0.1s"),
                                                   ("move", "g8f6"), ("comment", "+0.05/10 0.1s")])
        moves = [t for k, t in games[0].tokens() if k == "move"]
        self.assertEqual(moves, ["e2e4", "e7e5", "d1h5", "b8c6", "f1c4", "g8f6", "h5f7"])

    def test_damaged_text_reads_as_far_as_it_goes(self):
        games = list(pgn.read_games('junk before\n[Event "x"]\n[Result "0-1"\n\n1. e2e4 {+0.1/1} e7e8'))
        self.assertEqual(len(games), 2)
        self.assertEqual(games[0].tags, {})
        # the broken tag line is passed over; the moves are still read
        self.assertEqual(games[1].tags, {"Event": "x"})
        self.assertEqual([t for k, t in games[1].tokens() if k == "move"], ["e2e4", "e7e8"])


class Tools(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "games.pgn")
        with open(self.path, "w") as f:
            f.write(GAMES)

    def tearDown(self):
        self.dir.cleanup()

    def test_fit_wdl_samples(self):
        # the finished games from the start position only; a score is the
        # mover's, with the material on the board before the move
        got = list(fit_wdl.games(self.path))
        full = 2 * (8 + 2 * 3 + 2 * 3 + 2 * 5 + 9)
        self.assertEqual(got, [
            (1, [(-20, full, -1), (150, full, 1), (-35, full, -1), (200, full, 1), (-500, full, -1)]),
            (0, [(10, full, 1), (5, full, -1)]),
        ])

    def test_endgame_openings_first_position_in_range(self):
        # all 32 pieces on the board: the first position (before the scored
        # move) whose score is within 40 centipawns, once for each game from
        # the start position
        got = list(endgame_openings.positions(self.path, 32, 32, 40))
        self.assertEqual(got, [
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -",
        ])
        self.assertEqual(list(endgame_openings.positions(self.path, 2, 6, 300)), [])


class Strict(unittest.TestCase):
    def test_the_runners_pgn_reads_back(self):
        game = {"date": "2024.01.02", "round": 7, "white": "vorn", "black": "stockfish", "result": "0-1",
                "termination": "normal", "moves": ["f2f3", "e7e5", "g2g4", "d8h4"], "comment": "mate",
                "white_label": "A", "black_label": "B"}
        text = match.format_pgn(game, "10+0.1", "here", {"B": 1500}) * 2
        games = pgn.parse_strict(text)
        self.assertEqual(len(games), 2)
        tags, moves, result = games[0]
        self.assertEqual((tags["Round"], tags["BlackElo"], tags["Termination"]), ("7", "1500", "normal"))
        self.assertEqual((moves, result), (["f2f3", "e7e5", "g2g4", "d8h4"], "0-1"))
        lenient = list(pgn.read_games(text))
        self.assertEqual([g.result() for g in lenient], ["0-1", "0-1"])
        self.assertEqual([t for k, t in lenient[1].tokens()], ["f2f3", "e7e5", "g2g4", "d8h4", "mate"])

    def test_faults_are_refused(self):
        cases = {
            "unpaired": '[Event "x"]\n',
            "bad tag": '[Event x]\n\n1. e2e4 *\n',
            "empty moves": '[Event "x"]\n\n{only a comment}\n',
            "number out of place": '[Event "x"]\n\n1. e2e4 e7e5 3. g1f3 *\n',
            "number inside a move pair": '[Event "x"]\n\n1. e2e4 2. e7e5 *\n',
            "bad move": '[Event "x"]\n\n1. Nf3 *\n',
        }
        for name, text in cases.items():
            with self.subTest(name), self.assertRaises(ValueError):
                pgn.parse_strict(text)


if __name__ == "__main__":
    unittest.main()
