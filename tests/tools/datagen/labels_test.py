#!/usr/bin/env python3
"""The labelling steps of make datagen: label.py's share of the result and
its --every, and reblend.py, which blends the labels again without Stockfish.
Stockfish (Debian's, as label.py uses it) labels a few positions at few
nodes; the files go to a temporary folder."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "..", "tools", "datagen")
STOCKFISH = "/usr/games/stockfish"

# "FEN;result" lines as vorn_extract writes them
POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - ;0.5",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - ;1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - ;0.5",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - ;1",
    "3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - ;0",
    "r4rk1/pp3ppp/2n5/3p4/3P4/2N2N2/PP3PPP/R4RK1 b - - ;0.5",
    "8/5pk1/6p1/8/2B5/6P1/5PK1/8 w - - ;0.5",
]


def run(tool, *args):
    return subprocess.run([sys.executable, os.path.join(TOOLS, tool)] + list(args),
                          check=True, capture_output=True, text=True)


def read(path):
    with open(path) as f:
        return [line.rstrip("\n").rsplit(";", 1) for line in f]


@unittest.skipUnless(os.access(STOCKFISH, os.X_OK), "no Stockfish at " + STOCKFISH)
class Labels(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.positions = self.path("positions.txt")
        with open(self.positions, "w") as f:
            f.write("\n".join(POSITIONS) + "\n")

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def label(self, out, weight, every=1):
        run("label.py", self.positions, self.path(out), "--nodes", "300", "--weight", str(weight),
            "--every", str(every), "--processes", "1", "--stockfish", STOCKFISH)
        return read(self.path(out))

    def test_the_whole_result_is_the_result_and_every_selects_in_order(self):
        for every in (1, 3):
            rows = self.label("r%d.txt" % every, 1.0, every)
            expected = [p.rsplit(";", 1) for p in POSITIONS[::every]]
            self.assertEqual([fen for fen, _ in rows], [fen for fen, _ in expected])
            self.assertEqual([float(x) for _, x in rows], [float(r) for _, r in expected])

    def test_labels_blended_again_equal_labels_made_so(self):
        half = self.label("half.txt", 0.5)
        alone = self.label("alone.txt", 0.0)
        for frm, to, direct in ((0.5, 0.0, alone), (0.0, 0.5, half)):
            src = "half.txt" if frm == 0.5 else "alone.txt"
            out = self.path("again.txt")
            run("reblend.py", self.positions, self.path(src), out, "--from", str(frm), "--to", str(to))
            again = read(out)
            self.assertEqual([f for f, _ in again], [f for f, _ in direct])
            for (_, a), (_, d) in zip(again, direct):
                # the labels are written to four places: blending again can
                # move the last one by the rounding of the first file
                self.assertAlmostEqual(float(a), float(d), delta=0.00011)
        # to the whole result: the result itself
        out = self.path("whole.txt")
        run("reblend.py", self.positions, self.path("half.txt"), out, "--from", "0.5", "--to", "1")
        self.assertEqual([float(x) for _, x in read(out)], [float(p.rsplit(";", 1)[1]) for p in POSITIONS])

    def test_reblend_with_every_and_refusals(self):
        self.label("third.txt", 0.5, 3)
        out = self.path("out.txt")
        run("reblend.py", self.positions, self.path("third.txt"), out, "--from", "0.5", "--to", "0.5",
            "--every", "3")
        self.assertEqual(read(out), read(self.path("third.txt")))
        # without --every the labels belong to other positions: refused
        r = subprocess.run([sys.executable, os.path.join(TOOLS, "reblend.py"), self.positions,
                            self.path("third.txt"), out, "--from", "0.5", "--to", "0"],
                           capture_output=True, text=True)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("positions but", r.stderr)
        # a share of 1 at the start leaves nothing of Stockfish to recover
        r = subprocess.run([sys.executable, os.path.join(TOOLS, "reblend.py"), self.positions,
                            self.path("third.txt"), out, "--from", "1", "--to", "0"],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)


if __name__ == "__main__":
    unittest.main()
