// The scores and answers the built program gives a GUI in the positions
// where a careless engine misleads it: a mate on the hundredth half-move of
// the fifty-move count, results of the endgame tables at the root and inside
// the tree, a root with no legal move, the expected reply offered for
// pondering, and the last line of a search that was stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci_util.h"

namespace {

using uci::engine;
using uci::lines_starting;

std::string best_of(const std::string& reply) {
    const std::vector<std::string> lines = lines_starting(reply, "bestmove ");
    return lines.empty() ? "" : lines.back().substr(9, lines.back().find(' ', 9) - 9);
}

// The last line of reply that starts with prefix, or "".
std::string last_line(const std::string& reply, const std::string& prefix) {
    const std::vector<std::string> lines = lines_starting(reply, prefix);
    return lines.empty() ? "" : lines.back();
}

}  // namespace

// ---------------------------------------------------------------- the fifty-move rule

// A move that mates on the hundredth half-move wins: the mate ends the game
// before the fifty-move rule can. Both searches, one thread and four, the
// count given in the FEN and reached by the game's moves, White and Black.
TEST(UciScores, MateOnTheHundredthHalfMoveIsAMate) {
    struct row {
        const char* search;
        const char* threads;
        const char* position;
        const char* mate;
    };
    const std::vector<row> rows = {
        {"Modern", "1", "fen 7k/8/5KQ1/8/8/8/8/8 w - - 99 80", "g6g7"},
        {"Modern", "4", "fen 7k/8/5KQ1/8/8/8/8/8 w - - 99 80", "g6g7"},
        {"Modern", "1", "fen 7k/8/5K2/8/8/8/8/6Q1 w - - 95 78 moves g1g2 h8h7 g2g6 h7h8", "g6g7"},
        {"Modern", "4", "fen 7k/8/5K2/8/8/8/8/6Q1 w - - 95 78 moves g1g2 h8h7 g2g6 h7h8", "g6g7"},
        {"Modern", "1", "fen 8/8/8/8/8/5kq1/8/7K b - - 99 80", "g3g2"},
        {"Modern", "4", "fen 8/8/8/8/8/5kq1/8/7K b - - 99 80", "g3g2"},
        {"Classic", "1", "fen 7k/8/5KQ1/8/8/8/8/8 w - - 99 80", "g6g7"},
        {"Classic", "1", "fen 8/8/8/8/8/5kq1/8/7K b - - 99 80", "g3g2"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.search) + " Threads " + r.threads + " " + r.position);
        engine e;
        e.send(std::string("setoption name Search value ") + r.search);
        e.send(std::string("setoption name Threads value ") + r.threads);
        e.send(std::string("position ") + r.position);
        e.send("go depth 6");
        const std::string reply = e.answer();
        EXPECT_EQ(best_of(reply), r.mate) << reply;
        const std::string last = last_line(reply, "info depth 6 ");
        EXPECT_NE(last.find(" score mate 1 "), std::string::npos) << reply;
        EXPECT_NE(last.find(std::string(" pv ") + r.mate + " "), std::string::npos) << reply;
    }
}
