// The scores and answers the built program gives a GUI in the positions
// where a careless engine misleads it: a mate on the hundredth half-move of
// the fifty-move count, results of the endgame tables at the root and inside
// the tree, a root with no legal move, the expected reply offered for
// pondering, and the last line of a search that was stopped.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "search/context.h"
#include "search/state.h"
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

// ---------------------------------------------------------------- endgame tables

namespace {

const std::string TABLES = std::string(VORN_SOURCE_DIR) + "/../shared/syzygy";

bool have_tables() { return std::filesystem::exists(TABLES + "/KQvK.rtbw"); }

}  // namespace

// The printed scale: evaluations as they are and short of the table band,
// table results at TABLE_CP less their distance in plies, on both sides.
TEST(UciScores, PrintedScaleKeepsTablesBetweenEvaluationsAndMates) {
    const struct {
        int score, cp;
    } rows[] = {
        {0, 0},
        {913, 913},
        {-913, -913},
        {TB_WIN, TABLE_CP},
        {TB_WIN - 1, TABLE_CP - 1},
        {-TB_WIN + 5, -TABLE_CP + 5},
        {TB_BOUND, TABLE_CP - MAX_PLY},
        {-TB_BOUND, -TABLE_CP + MAX_PLY},
        // a value beyond any evaluation still stays below the band
        {TB_BOUND - 1, TABLE_CP - MAX_PLY - 1},
        {-30000, -(TABLE_CP - MAX_PLY - 1)},
    };
    for (const auto& r : rows) EXPECT_EQ(printed_cp(r.score), r.cp) << r.score;
}

// Every table result on the printed scale, for both searches: a win found
// inside the tree one ply on, a root that is itself in the tables (lost,
// drawn; Classic finds the mate behind the loss and says so), with the wdl
// fields on the same side, and the log's entry of the depth the same.
TEST(UciScores, TableResultsPrintOnTheTableScale) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    struct row {
        const char* search;
        const char* fen;
        const char* score;  // the score and wdl fields of the depth 8 line
    };
    const std::vector<row> rows = {
        {"Classic", "3kr3/8/3K4/8/3P4/8/8/4R3 w - - 0 1", " score cp 19999 wdl 1000 0 0 "},
        {"Modern", "3kr3/8/3K4/8/3P4/8/8/4R3 w - - 0 1", " score cp 19999 wdl 1000 0 0 "},
        {"Classic", "8/8/8/8/1Q6/8/7k/5K2 b - - 0 1", " score mate -3 wdl 0 0 1000 "},
        {"Modern", "8/8/8/8/1Q6/8/7k/5K2 b - - 0 1", " score cp -20000 wdl 0 0 1000 "},
        {"Classic", "8/8/8/4k3/8/8/8/3NK3 w - - 0 1", " score cp 0 wdl 0 1000 0 "},
        {"Modern", "8/8/8/4k3/8/8/8/3NK3 w - - 0 1", " score cp 0 wdl 0 1000 0 "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.search) + " " + r.fen);
        engine e;
        e.send(std::string("setoption name Search value ") + r.search);
        e.send("setoption name SyzygyPath value " + TABLES);
        e.send("setoption name UCI_ShowWDL value true");
        e.send(std::string("position fen ") + r.fen);
        e.send("go depth 8");
        const std::string reply = e.answer();
        const std::string last = last_line(reply, "info depth 8 ");
        EXPECT_NE(last.find(r.score), std::string::npos) << reply;
        // the log writes the score without the wdl fields
        const std::string score(r.score, std::string(r.score).find(" wdl"));
        e.sync();
        const std::string log = e.log();
        EXPECT_NE(log.find("depth 8 "), std::string::npos) << log;
        EXPECT_NE(log.find(score.substr(1), log.rfind("depth 8 ")), std::string::npos) << log;
    }
}

// With several lines each one is on the table scale.
TEST(UciScores, TableScoresInEveryLine) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    engine e;
    e.send("setoption name Search value Modern");
    e.send("setoption name SyzygyPath value " + TABLES);
    e.send("setoption name MultiPV value 2");
    e.send("setoption name UCI_ShowWDL value true");
    // a drawn root: every move keeps the draw
    e.send("position fen 8/8/8/4k3/8/8/8/3NK3 w - - 0 1");
    e.send("go depth 6");
    const std::string reply = e.answer();
    for (const char* k : {"1", "2"}) {
        const std::string last = last_line(reply, std::string("info depth 6 multipv ") + k + " ");
        EXPECT_NE(last.find(" score cp 0 wdl 0 1000 0 "), std::string::npos) << reply;
    }
}

// ---------------------------------------------------------------- what clients read

// The expected reply goes with "bestmove" as soon as Ponder is on, which it
// is from the start: a client that leaves an option at its announced default
// sends no setoption for it. Classic keeps offering it only once the GUI set
// the option.
TEST(UciScores, ModernOffersThePonderMoveWheneverPonderIsOn) {
    struct row {
        const char* search;
        const char* ponder;  // the setoption value sent, or null for none
        bool offered;
    };
    const std::vector<row> rows = {
        {"Modern", nullptr, true},  {"Modern", "true", true},  {"Modern", "false", false},
        {"Classic", nullptr, false}, {"Classic", "true", true}, {"Classic", "false", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.search) + " Ponder " + (r.ponder != nullptr ? r.ponder : "not sent"));
        engine e;
        e.send(std::string("setoption name Search value ") + r.search);
        if (r.ponder != nullptr) e.send(std::string("setoption name Ponder value ") + r.ponder);
        e.send("position startpos moves e2e4");
        e.send("go depth 5");
        const std::string line = last_line(e.answer(), "bestmove ");
        EXPECT_EQ(line.find(" ponder ") != std::string::npos, r.offered) << line;
    }
}

// A root with no legal move: the modern search prints the score first, as
// clients that read the score of an analysis need it; Classic answers with
// bestmove alone.
TEST(UciScores, NoLegalMoveIsScoredBeforeTheAnswer) {
    struct row {
        const char* search;
        const char* fen;
        const char* wdl;  // UCI_ShowWDL
        const char* reply;
    };
    const char* mated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
    const char* stalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
    const std::string remark = "info string Hash is 0: the Modern search uses a table of 16 MB\n";
    const std::vector<row> rows = {
        {"Modern", mated, "false", "info depth 0 score mate 0\nbestmove (none)\n"},
        {"Modern", stalemated, "false", "info depth 0 score cp 0\nbestmove (none)\n"},
        {"Modern", mated, "true", "info depth 0 score mate 0 wdl 0 0 1000\nbestmove (none)\n"},
        {"Modern", stalemated, "true", "info depth 0 score cp 0 wdl 0 1000 0\nbestmove (none)\n"},
        {"Classic", mated, "false", "bestmove (none)\n"},
        {"Classic", stalemated, "true", "bestmove (none)\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.search) + " " + r.fen + " UCI_ShowWDL " + r.wdl);
        engine e;
        e.send(std::string("setoption name Search value ") + r.search);
        e.send(std::string("setoption name UCI_ShowWDL value ") + r.wdl);
        e.send(std::string("position fen ") + r.fen);
        e.sync();
        bool first = true;  // the Hash 0 remark comes once, before the first search
        for (const char* go : {"go depth 5", "go movetime 50", "go infinite"}) {
            e.send(go);
            if (std::string(go) == "go infinite") e.send("stop");
            const std::string expected = (first && std::string(r.search) == "Modern" ? remark : "") + r.reply;
            first = false;
            EXPECT_EQ(e.answer(), expected) << go;
        }
    }
}

namespace {

// The number behind word in line, or -1.
long long number_in(const std::string& line, const std::string& word) {
    const size_t at = line.find(" " + word + " ");
    return at == std::string::npos ? -1 : std::stoll(line.substr(at + word.size() + 2));
}

// The line without its figures of effort: nodes, nps, time, hashfull, tbhits.
std::string without_figures(const std::string& line) {
    static const std::regex figures(R"( (nodes|nps|time|hashfull|tbhits) [0-9]+)");
    return std::regex_replace(line, figures, "");
}

}  // namespace

// A search ended inside a depth by stop or the clock ends with the lines of
// the last completed depth once more, with the figures of the end, so that
// the reaction time and the node count are read from a line printed at the
// end. Well-formed with several lines and the wdl fields, with one thread
// and four. Classic keeps its output: the last depth's lines come once.
TEST(UciScores, AStoppedSearchEndsWithTheLastDepthAtTheEnd) {
    struct row {
        const char* search;
        const char* threads;
        int multipv;
        const char* wdl;
        const char* go;  // "go infinite" is ended by stop
    };
    const std::vector<row> rows = {
        {"Modern", "1", 1, "false", "go infinite"}, {"Modern", "1", 3, "true", "go infinite"},
        {"Modern", "4", 1, "true", "go infinite"},  {"Modern", "4", 2, "false", "go infinite"},
        {"Modern", "1", 1, "false", "go movetime 300"}, {"Modern", "1", 2, "true", "go movetime 300"},
        {"Classic", "1", 1, "false", "go infinite"}, {"Classic", "1", 2, "true", "go infinite"},
    };
    // a whole info line of a completed depth, as a GUI parses it
    const std::regex well_formed(
        R"(info depth [0-9]+( multipv [0-9]+)? seldepth [0-9]+ nodes [0-9]+ nps [0-9]+ score (cp|mate) -?[0-9]+ )"
        R"((wdl [0-9]+ [0-9]+ [0-9]+ )?(hashfull [0-9]+ )?time [0-9]+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+ )");
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.search) + " Threads " + r.threads + " MultiPV " + std::to_string(r.multipv) +
                     " UCI_ShowWDL " + r.wdl + " " + r.go);
        engine e;
        e.send(std::string("setoption name Search value ") + r.search);
        e.send(std::string("setoption name Threads value ") + r.threads);
        e.send("setoption name Hash value 16");
        e.send("setoption name MultiPV value " + std::to_string(r.multipv));
        e.send(std::string("setoption name UCI_ShowWDL value ") + r.wdl);
        e.send("position startpos");
        e.sync();
        const bool infinite = std::string(r.go) == "go infinite";
        e.send(r.go);
        std::string reply;
        if (infinite) {
            // well into the search, then stop
            ASSERT_TRUE(e.read_until(uci::starts("info depth 6 "), &reply)) << reply;
            e.send("stop");
        }
        reply += e.answer();
        std::vector<std::string> depth_lines;
        for (const std::string& l : lines_starting(reply, "info depth "))
            if (l.find(" pv ") != std::string::npos) depth_lines.push_back(l);
        ASSERT_GE(depth_lines.size(), static_cast<size_t>(2 * r.multipv)) << reply;
        for (const std::string& l : depth_lines) EXPECT_TRUE(std::regex_match(l, well_formed)) << l;
        // the last completed depth: every one of its lines printed once, and
        // with Modern once more at the end
        const long long last = number_in(depth_lines.back(), "depth");
        std::vector<std::string> of_last;
        for (const std::string& l : depth_lines)
            if (number_in(l, "depth") == last) of_last.push_back(l);
        const bool modern = std::string(r.search) == "Modern";
        const size_t k = static_cast<size_t>(r.multipv);
        ASSERT_EQ(of_last.size(), (modern ? 2 : 1) * k) << reply;
        EXPECT_EQ(lines_starting(reply, "bestmove ").size(), 1u);
        if (!modern) continue;
        // the lines at the end are those of the depth, in the same order,
        // with the figures of the end
        for (size_t i = 0; i < k; ++i) {
            const std::string& when_done = of_last[i];
            const std::string& at_end = of_last[k + i];
            EXPECT_EQ(without_figures(at_end), without_figures(when_done));
            EXPECT_GE(number_in(at_end, "nodes"), number_in(when_done, "nodes"));
            EXPECT_GE(number_in(at_end, "time"), number_in(when_done, "time"));
            if (k > 1) {
                EXPECT_EQ(number_in(at_end, "multipv"), static_cast<long long>(i + 1));
            }
        }
        // nothing but the answer after them
        const size_t tail = reply.find(of_last.back());
        EXPECT_EQ(reply.substr(tail + of_last.back().size() + 1).rfind("bestmove ", 0), 0u) << reply;
    }
}
