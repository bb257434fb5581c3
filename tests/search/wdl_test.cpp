// The win/draw/loss estimate of UCI_ShowWDL: the model's values on their
// own, and the program's info lines with the option on and off, with and
// without endgame tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "search/state.h"
#include "search/wdl_model.h"
#include "tb/syzygy.h"
#include "tests/test_util.h"
#include "tests/uci_util.h"

namespace {

using uci::engine;

// The tables, found from the project's folder as ../shared/syzygy.
const std::string TABLES = std::string(VORN_SOURCE_DIR) + "/../shared/syzygy";

bool have_tables() { return std::filesystem::exists(TABLES + "/KQvK.rtbw"); }

// ---------------------------------------------------------------- the model

// Every score from a large loss to a large win, at every material count the
// model distinguishes and beyond: the three values sum to 1000, none is
// negative, the win share never falls and the loss share never rises as
// the score rises, and a score and its negative mirror each other.
TEST(WdlModel, SumsToAThousandAndIsMonotoneInTheScore) {
  for (const bool modern : {false, true}) {
    SCOPED_TRACE(modern ? "modern" : "classic");
    const wdl_params& model = wdl_model_for(modern);
    for (int material = 0; material <= 80; ++material) {
        SCOPED_TRACE(material);
        wdl_values before = wdl_of_score(-3000, material, model);
        for (int score = -3000; score <= 3000; score += 7) {
            const wdl_values v = wdl_of_score(score, material, model);
            ASSERT_EQ(v.win + v.draw + v.loss, 1000) << score;
            ASSERT_GE(v.win, 0) << score;
            ASSERT_GE(v.draw, 0) << score;
            ASSERT_GE(v.loss, 0) << score;
            ASSERT_GE(v.win, before.win) << score;
            ASSERT_LE(v.loss, before.loss) << score;
            const wdl_values m = wdl_of_score(-score, material, model);
            ASSERT_EQ(m.win, v.loss) << score;
            ASSERT_EQ(m.loss, v.win) << score;
            before = v;
        }
        // far ahead it is won, far behind lost, level mostly not decided
        EXPECT_GE(wdl_of_score(3000, material, model).win, 990);
        EXPECT_GE(wdl_of_score(-3000, material, model).loss, 990);
        const wdl_values level = wdl_of_score(0, material, model);
        EXPECT_LT(level.win, 500);
        EXPECT_EQ(level.win, level.loss);
    }
  }
}

// With less material a pawn's advantage converts more surely: the fitted
// model is no flat curve.
TEST(WdlModel, DependsOnTheMaterial) {
    for (const bool modern : {false, true}) {
        const wdl_params& model = wdl_model_for(modern);
        EXPECT_NE(wdl_of_score(150, 20, model).win, wdl_of_score(150, 78, model).win) << modern;
    }
}

// Each search has the parameters fitted to its own games: the Classic one
// those of search/wdl_params.cpp, the modern one a set of its own, which
// gives other values for the same score.
TEST(WdlModel, EachSearchHasItsOwnFit) {
    EXPECT_EQ(&wdl_model_for(false), &WDL_CLASSIC);
    EXPECT_EQ(&wdl_model_for(true), &WDL_MODERN);
    int differ = 0;
    for (int material : {20, 40, 60, 78})
        for (int score = 0; score <= 600; score += 50) {
            const wdl_values c = wdl_of_score(score, material, WDL_CLASSIC);
            const wdl_values m = wdl_of_score(score, material, WDL_MODERN);
            differ += c.win != m.win || c.draw != m.draw || c.loss != m.loss;
        }
    EXPECT_GT(differ, 20);
}

// Mate scores and the scores of table wins and losses are certain; the
// tables' own results at the root are exact.
TEST(WdlModel, CertainResults) {
    const wdl_params& model = wdl_model_for(false);
    struct row {
        int score, win, draw, loss;
    };
    const std::vector<row> rows = {
        {MATE - 1, 1000, 0, 0},   {MATE - 40, 1000, 0, 0},   {1 - MATE, 0, 0, 1000},
        {TB_WIN - 1, 1000, 0, 0}, {TB_WIN - 63, 1000, 0, 0}, {-TB_WIN + 5, 0, 0, 1000},
    };
    for (const row& r : rows) {
        for (int material : {0, 30, 78}) {
            const wdl_values v = wdl_of_score(r.score, material, model);
            EXPECT_EQ(v.win, r.win) << r.score;
            EXPECT_EQ(v.draw, r.draw) << r.score;
            EXPECT_EQ(v.loss, r.loss) << r.score;
        }
    }
    const struct {
        int result, win, draw, loss;
    } tables[] = {
        {tb::WIN, 1000, 0, 0},          {tb::CURSED_WIN, 0, 1000, 0}, {tb::DRAW, 0, 1000, 0},
        {tb::BLESSED_LOSS, 0, 1000, 0}, {tb::LOSS, 0, 0, 1000},
    };
    for (const auto& t : tables) {
        const wdl_values v = wdl_of_table(t.result);
        EXPECT_EQ(v.win, t.win) << t.result;
        EXPECT_EQ(v.draw, t.draw) << t.result;
        EXPECT_EQ(v.loss, t.loss) << t.result;
    }
}

TEST(WdlModel, MaterialCount) {
    const struct {
        const char* fen;
        int material;
    } rows[] = {
        {START_FEN, 78},
        {"8/8/4k3/8/2R5/3K4/3P4/5r2 w - - 0 1", 11},
        {"4k3/8/8/8/8/8/8/2BQK1N1 b - - 0 1", 15},
        {"8/8/8/8/3k4/8/8/K7 w - - 0 1", 0},
    };
    for (const auto& r : rows) {
        const position p = testutil::setup(r.fen);
        EXPECT_EQ(wdl_material(&p), r.material) << r.fen;
    }
}

// ---------------------------------------------------------------- the program

// The score and wdl values of one info line.
struct info_score {
    bool has_score = false;
    bool has_wdl = false;
    std::string score;  // "cp 12" or "mate -1"
    int cp = 0;
    int win = -1, draw = -1, loss = -1;
};

info_score read_info(const std::string& line) {
    info_score r;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        if (w == "score") {
            std::string kind, value;
            in >> kind >> value;
            r.has_score = true;
            r.score = kind + " " + value;
            if (kind == "cp") r.cp = std::stoi(value);
        } else if (w == "wdl") {
            r.has_wdl = static_cast<bool>(in >> r.win >> r.draw >> r.loss);
        } else if (w == "pv") {
            break;
        }
    }
    return r;
}

// The info lines with a score in a reply.
std::vector<info_score> scored_lines(const std::string& reply) {
    std::vector<info_score> out;
    std::istringstream in(reply);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("info ", 0) == 0) {
            const info_score s = read_info(line);
            if (s.has_score) out.push_back(s);
        }
    return out;
}

// A reply with the words that depend on the clock (nps, time) left out.
std::string without_clock(const std::string& reply) {
    std::istringstream in(reply);
    std::string w, out;
    bool skip = false;
    while (in >> w) {
        if (skip) {
            skip = false;
            continue;
        }
        if (w == "nps" || w == "time") {
            skip = true;
            continue;
        }
        out += w + " ";
    }
    return out;
}

// With the option off no line carries wdl; with it on every scored line
// does (the progress lines too, from a search long enough to print them),
// the three values sum to 1000, and across the lines of one position (one
// material count) the win share rises and the loss share falls with the
// score. Switched off again, no line carries wdl.
TEST(UciWdl, EveryScoredLineCarriesItOnlyWhenOn) {
    engine e;
    const std::vector<std::string> positions = {
        "position startpos",
        "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "position fen 8/5pk1/6p1/8/2B5/6P1/5PK1/8 w - - 0 1",
    };
    for (const std::string& pos : positions) {
        SCOPED_TRACE(pos);
        e.send(pos);
        e.send("go depth 5");
        const std::string off = e.answer();
        ASSERT_FALSE(scored_lines(off).empty()) << off;
        for (const info_score& s : scored_lines(off)) EXPECT_FALSE(s.has_wdl) << off;
        EXPECT_EQ(off.find("wdl"), std::string::npos);

        e.send("setoption name UCI_ShowWDL value true");
        e.sync();
        e.send(pos);
        e.send("go nodes 400000");
        const std::string on = e.answer();
        const std::vector<info_score> lines = scored_lines(on);
        ASSERT_GT(lines.size(), 3u) << on;
        for (const info_score& s : lines) {
            ASSERT_TRUE(s.has_wdl) << on;
            EXPECT_EQ(s.win + s.draw + s.loss, 1000) << on;
            EXPECT_GE(s.draw, 0) << on;
        }
        for (const info_score& a : lines)
            for (const info_score& b : lines)
                if (a.cp < b.cp) {
                    EXPECT_LE(a.win, b.win) << a.score << " " << b.score;
                    EXPECT_GE(a.loss, b.loss) << a.score << " " << b.score;
                }
        e.send("setoption name UCI_ShowWDL value false");
        e.sync();
        e.send(pos);
        e.send("go depth 5");
        EXPECT_EQ(without_clock(e.answer()), without_clock(off));
    }
}

// The program's values are the model's for the score it prints and the
// material of the root, from the parameter set of the search in use.
TEST(UciWdl, EachSearchPrintsItsOwnModel) {
    const struct {
        const char* search;
        bool modern;
    } searches[] = {{"Classic", false}, {"Modern", true}};
    const char* roots[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "8/5pk1/6p1/8/2B5/6P1/5PK1/8 w - - 0 1",
        "r4rk1/pp3ppp/2n5/3p4/3P4/2N2N2/PP3PPP/R4RK1 b - - 0 14",
    };
    engine e;
    e.send("setoption name UCI_ShowWDL value true");
    for (const auto& s : searches) {
        e.send(std::string("setoption name Search value ") + s.search);
        for (const char* fen : roots) {
            SCOPED_TRACE(std::string(s.search) + " " + fen);
            const position root = testutil::setup(fen);
            e.send("ucinewgame");
            e.send(std::string("position fen ") + fen);
            e.send("go depth 6");
            const std::vector<info_score> lines = scored_lines(e.answer());
            ASSERT_FALSE(lines.empty());
            for (const info_score& l : lines) {
                ASSERT_EQ(l.score.rfind("cp ", 0), 0u) << l.score;
                const wdl_values v = wdl_of_score(l.cp, wdl_material(&root), wdl_model_for(s.modern));
                EXPECT_EQ(l.win, v.win) << l.score;
                EXPECT_EQ(l.draw, v.draw) << l.score;
                EXPECT_EQ(l.loss, v.loss) << l.score;
            }
        }
    }
}

// One position's last scored line with the option on.
struct certain_case {
    const char* fen;
    bool tables;
    bool rule50;
    const char* score;  // expected score of the last line, "" for any
    int win, draw, loss;
};

TEST(UciWdl, MatesAndTablesAreCertain) {
    const std::vector<certain_case> cases = {
        // mates, without tables
        {"7k/1p6/6K1/8/8/8/8/R7 w - - 0 1", false, true, "mate 1", 1000, 0, 0},
        {"7k/1p6/6K1/8/8/8/8/R7 b - - 0 1", false, true, "mate -1", 0, 0, 1000},
        // the root in the tables: won, lost, drawn
        {"8/8/8/8/3k4/8/8/KR6 w - - 0 1", true, true, "", 1000, 0, 0},
        {"8/8/8/8/3k4/8/8/KR6 b - - 0 1", true, true, "", 0, 0, 1000},
        {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", true, true, "", 0, 1000, 0},
        // a win the fifty-move rule spoils (the clock at 99): a draw while
        // the option counts the rule, a win when it does not
        {"8/8/8/8/3k4/8/8/KR6 w - - 99 80", true, true, "", 0, 1000, 0},
        {"8/8/8/8/3k4/8/8/KR6 w - - 99 80", true, false, "", 1000, 0, 0},
        // five pieces, beyond the tables: the win found in the tree
        {"3kr3/8/3K4/8/3P4/8/8/4R3 w - - 0 1", true, true, "", 1000, 0, 0},
    };
    for (const certain_case& c : cases) {
        SCOPED_TRACE(c.fen);
        if (c.tables && !have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
        engine e;
        e.send("setoption name UCI_ShowWDL value true");
        if (c.tables) e.send("setoption name SyzygyPath value " + TABLES);
        if (!c.rule50) e.send("setoption name Syzygy50MoveRule value false");
        e.sync();
        e.send(std::string("position fen ") + c.fen);
        e.send("go depth 6");
        const std::string reply = e.answer();
        const std::vector<info_score> lines = scored_lines(reply);
        ASSERT_FALSE(lines.empty()) << reply;
        const info_score& last = lines.back();
        if (*c.score) {
            EXPECT_EQ(last.score, c.score) << reply;
        }
        EXPECT_EQ(last.win, c.win) << reply;
        EXPECT_EQ(last.draw, c.draw) << reply;
        EXPECT_EQ(last.loss, c.loss) << reply;
    }
}

// The table draw keeps its values on every line, whatever the search's own
// score says of the pawn up.
TEST(UciWdl, TableDrawOnEveryLine) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    engine e;
    e.send("setoption name UCI_ShowWDL value true");
    e.send("setoption name SyzygyPath value " + TABLES);
    e.sync();
    e.send("position fen 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1");
    e.send("go depth 8");
    const std::string reply = e.answer();
    const std::vector<info_score> lines = scored_lines(reply);
    ASSERT_FALSE(lines.empty()) << reply;
    for (const info_score& s : lines) {
        EXPECT_EQ(s.draw, 1000) << reply;
    }
}

}  // namespace
