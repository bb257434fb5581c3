// The built program in UCI mode with endgame tables: the options' replies,
// the moves it plays from table positions, tbhits on its info lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/state.h"
#include "tb/syzygy.h"
#include "tests/test_util.h"
#include "tests/uci_util.h"

namespace {

using uci::engine;

const std::string TABLES = std::string(VORN_SOURCE_DIR) + "/../shared/syzygy";

bool have_tables() { return std::filesystem::exists(TABLES + "/KQvK.rtbw"); }

// The five echo lines every setoption line gets.
std::string echo(const std::string& a1, const std::string& a2, const std::string& a3) {
    return "\narg1: " + a1 + "\narg2: " + a2 + "\narg3: " + a3 + "\narg4: \narg5: \n";
}

std::string best_of(const std::string& reply) {
    const size_t at = reply.rfind("bestmove ");
    if (at == std::string::npos) return "";
    const size_t end = reply.find_first_of(" \n", at + 9);
    return reply.substr(at + 9, end - at - 9);
}

// The move of the record's legal list that the text names, or -1.
int find_move(position* p, const std::string& text, move_entry* list) {
    const int n = generate_legal_moves(p, list);
    for (int i = 0; i < n; ++i)
        if (move_text(list[i]) == text) return i;
    return -1;
}

// ---------------------------------------------------------------- options

TEST(UciTables, SettingThePathNamesWhatWasFound) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    const std::string unrelated = std::filesystem::path(VORN_SOURCE_DIR) / "doc";
    struct row {
        std::string value, reply;
    };
    const std::vector<row> rows = {
        {TABLES, "info string Syzygy tables: 35 found (35 with DTZ), largest 4 pieces\n"},
        {"/nonexistent", "info string Syzygy folder not found: /nonexistent\n"
                         "info string Syzygy tables: 0 found (0 with DTZ), largest 0 pieces\n"},
        {unrelated, "info string Syzygy tables: 0 found (0 with DTZ), largest 0 pieces\n"},
        {"/nonexistent:" + TABLES, "info string Syzygy folder not found: /nonexistent\n"
                                   "info string Syzygy tables: 35 found (35 with DTZ), largest 4 pieces\n"},
        {"<empty>", ""},
    };
    engine e;
    for (const row& r : rows) {
        e.send("setoption name SyzygyPath value " + r.value);
        EXPECT_EQ(e.sync(), echo("SyzygyPath", "value", r.value) + r.reply + "readyok\n") << r.value;
    }
    e.send("setoption name SyzygyProbeDepth value 5");
    EXPECT_EQ(e.sync(), echo("SyzygyProbeDepth", "value", "5") + "readyok\n");
    e.send("setoption name Syzygy50MoveRule value false");
    EXPECT_EQ(e.sync(), echo("Syzygy50MoveRule", "value", "false") + "readyok\n");
}

TEST(UciTables, ACutTableIsRefusedInOneLine) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    engine e;
    const std::string dir = e.dir() + "/tables";
    std::filesystem::create_directory(dir);
    std::filesystem::copy_file(TABLES + "/KBvK.rtbw", dir + "/KBvK.rtbw");
    std::ofstream(dir + "/KQvK.rtbw", std::ios::binary) << std::ifstream(TABLES + "/KQvK.rtbw", std::ios::binary).rdbuf();
    std::filesystem::resize_file(dir + "/KQvK.rtbw", 100);
    std::ofstream(dir + "/KRvK.rtbw").close();
    e.send("setoption name SyzygyPath value " + dir);
    EXPECT_EQ(e.sync(), echo("SyzygyPath", "value", dir) + "info string Syzygy file refused: " + dir +
                            "/KQvK.rtbw (cut short)\ninfo string Syzygy file refused: " + dir +
                            "/KRvK.rtbw (empty)\ninfo string Syzygy tables: 1 found (0 with DTZ), largest 3 pieces\n"
                            "readyok\n");
    // the position of the refused table is searched as without tables
    e.send("position fen 8/8/8/8/3k4/8/8/KQ6 w - - 0 1");
    e.send("go depth 2");
    const std::string reply = e.answer();
    EXPECT_NE(reply.find("tbhits 0 "), std::string::npos) << reply;
}

// Without a path the info lines are as they have always been; with one they
// carry the probes.
TEST(UciTables, InfoLinesCarryTbhitsOnlyWithTables) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    engine e;
    e.send("position fen 8/8/8/8/3k4/8/8/KR6 w - - 0 1");
    e.send("go depth 3");
    const std::string without = e.answer();
    EXPECT_EQ(without.find("tbhits"), std::string::npos) << without;
    e.send("setoption name SyzygyPath value " + TABLES);
    e.sync();
    e.send("go depth 3");
    const std::string with = e.answer();
    EXPECT_NE(with.find(" tbhits "), std::string::npos) << with;
    EXPECT_EQ(with.find(" tbhits 0 "), std::string::npos) << with;
    e.send("setoption name SyzygyPath value");
    e.sync();
    e.send("go depth 3");
    EXPECT_EQ(e.answer().find("tbhits"), std::string::npos);
}

// The bench searches as the program starts, tables or not: its positions
// include table endings.
TEST(UciTables, BenchIgnoresTheTables) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    engine e;
    e.send("bench 4");
    const std::string without = e.sync();
    e.send("setoption name SyzygyPath value " + TABLES);
    e.sync();
    e.send("bench 4");
    const std::string with = e.sync();
    const auto nodes = [](const std::string& t) { return t.substr(0, t.find(" nodes ")); };
    ASSERT_NE(without.find(" nodes "), std::string::npos) << without;
    EXPECT_EQ(nodes(with), nodes(without));
    // and the tables are back for the game's search
    e.send("position fen 8/8/8/8/3k4/8/8/KR6 w - - 0 1");
    e.send("go depth 2");
    EXPECT_NE(e.answer().find(" tbhits "), std::string::npos);
}

// A path set while the engine thinks takes effect after its answer, and the
// next search uses it.
TEST(UciTables, PathSetDuringASearchTakesEffectAfterIt) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    engine e;
    e.send("position fen 8/8/8/8/3k4/8/8/KR6 w - - 0 1");
    e.send("go infinite");
    e.send("setoption name SyzygyPath value " + TABLES);
    e.send("stop");
    const std::string searched = e.answer();
    EXPECT_EQ(searched.find("tbhits"), std::string::npos) << searched;
    EXPECT_NE(e.sync().find("info string Syzygy tables: 35 found"), std::string::npos);
    e.send("go depth 4");
    e.send("setoption name SyzygyPath value /nonexistent");
    const std::string with = e.answer();
    EXPECT_NE(with.find(" tbhits "), std::string::npos) << with;
    const std::string after = e.sync();
    EXPECT_NE(after.find("info string Syzygy folder not found: /nonexistent"), std::string::npos) << after;
    e.send("go depth 2");
    EXPECT_EQ(e.answer().find("tbhits"), std::string::npos);
}

// ---------------------------------------------------------------- play

// A game the engine plays against itself from a FEN, both sides with the
// tables, each move from "go depth 4"; stops at mate, at a capture or pawn
// move when stop_at_zeroing, or after max_plies. Returns the final record.
position play(engine& e, const std::string& fen, int max_plies, std::vector<std::string>* moves) {
    position p = testutil::setup(fen);
    for (int ply = 0; ply < max_plies; ++ply) {
        move_entry list[MAX_MOVES];
        if (generate_legal_moves(&p, list) == 0) break;
        std::string cmd = "position fen " + fen;
        if (!moves->empty()) cmd += " moves";
        for (const std::string& m : *moves) cmd += " " + m;
        e.send(cmd);
        e.send("go depth 4");
        const std::string best = best_of(e.answer());
        const int i = find_move(&p, best, list);
        if (i < 0) {
            ADD_FAILURE() << "not a legal move: " << best;
            break;
        }
        domove(list[i], &p);
        moves->push_back(best);
    }
    return p;
}

// KRvK: the table's distance is 29 plies; the engine mates within them,
// against its own best defence.
TEST(UciTables, RookEndingIsWonAtTheTablesPace) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    engine e;
    e.send("setoption name SyzygyPath value " + TABLES);
    e.sync();
    const std::string fen = "8/8/8/8/3k4/8/8/KR6 w - - 0 1";
    {
        position p = testutil::setup(fen);
        int dtz = 0;
        ASSERT_EQ(tb::load(TABLES).tables, 35);
        ASSERT_TRUE(tb::probe_dtz(&p, &dtz));
        EXPECT_EQ(dtz, 29);
        tb::load("");
    }
    std::vector<std::string> moves;
    position end = play(e, fen, 40, &moves);
    move_entry list[MAX_MOVES];
    EXPECT_EQ(generate_legal_moves(&end, list), 0) << "no mate after " << moves.size() << " plies";
    EXPECT_TRUE(mailbox_in_check(&end));
    EXPECT_LE(moves.size(), 29u);
}

// KPvK with Black to move: only some king moves hold the draw (5...Kd4 and
// 5...Kf4 lose the opposition race, the tables say which); the engine keeps
// the draw for thirty plies.
TEST(UciTables, PawnEndingIsHeldWithTheRightDefence) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    ASSERT_EQ(tb::load(TABLES).tables, 35);
    engine e;
    e.send("setoption name SyzygyPath value " + TABLES);
    e.sync();
    const std::string fen = "8/8/8/4k3/8/8/4P3/4K3 b - - 0 1";
    std::vector<std::string> moves;
    position p = testutil::setup(fen);
    for (int ply = 0; ply < 30; ++ply) {
        move_entry list[MAX_MOVES];
        if (generate_legal_moves(&p, list) == 0) break;
        std::string cmd = "position fen " + fen + (moves.empty() ? "" : " moves");
        for (const std::string& m : moves) cmd += " " + m;
        e.send(cmd);
        e.send("go depth 4");
        const std::string best = best_of(e.answer());
        const int i = find_move(&p, best, list);
        ASSERT_GE(i, 0) << best;
        domove(list[i], &p);
        moves.push_back(best);
        int wdl = 9;
        ASSERT_TRUE(tb::probe_wdl(&p, &wdl));
        // after Black's move White does not win, after White's White still does not lose
        EXPECT_EQ(wdl, tb::DRAW) << "after " << best << " at ply " << ply;
    }
    tb::load("");
}

// ---------------------------------------------------------------- in the tree

// The tables inside the search: five pieces at the root (beyond the largest
// table, so the root keeps every move), where a rook trade leads into a
// three-piece ending that the evaluation cannot judge. Each row searches to
// depth 8 without tables and with them (SyzygyProbeDepth 1).
struct tree_case {
    const char* fen;
    const char* without;  // the move played without tables
    const char* with;     // the move played with them
    bool table_win;       // with tables the root score is the table win one ply on
};

TEST(UciTables, TablesInsideTheTreeChangeTheMove) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    const std::vector<tree_case> cases = {
        // the trade leaves K+P against K with the king in front: won
        {"3kr3/8/3K4/8/3P4/8/8/4R3 w - - 0 1", "e1a1", "e1e8", true},
        // the trade leaves K+P against K with the defender in front: drawn,
        // so the rooks stay on
        {"8/8/3kr3/8/3P4/3K4/8/4R3 w - - 0 1", "e1e6", "e1a1", false},
    };
    // without the hash table and with it (where table results are kept)
    for (const tree_case& c : cases)
        for (const char* hash : {"0", "16"}) {
            SCOPED_TRACE(std::string("Hash ") + hash);
            engine e;
            e.send(std::string("setoption name Hash value ") + hash);
            e.send(std::string("position fen ") + c.fen);
            e.send("go depth 8");
            const std::string without = e.answer();
            EXPECT_EQ(best_of(without), c.without) << c.fen << "\n" << without;
            e.send("setoption name SyzygyPath value " + TABLES);
            e.send("ucinewgame");
            e.send(std::string("position fen ") + c.fen);
            e.send("go depth 8");
            const std::string with = e.answer();
            EXPECT_EQ(best_of(with), c.with) << c.fen << "\n" << with;
            ASSERT_NE(with.rfind("info depth 8 "), std::string::npos) << with;
            const std::string last = with.substr(with.rfind("info depth 8 "));
            EXPECT_EQ(last.find(" tbhits 0 "), std::string::npos) << last;
            const bool table_score = last.find(" score cp " + std::to_string(TABLE_CP - 1) + " ") != std::string::npos;
            EXPECT_EQ(table_score, c.table_win) << c.fen << "\n" << last;
        }
}

// The modern search probes the tables inside its tree too: with them it
// trades into the won pawn ending and keeps the rooks where the trade draws.
TEST(UciTables, ModernSearchUsesTheTablesInsideTheTree) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    // the trade, which the search plays in the first position and avoids in
    // the second (where any other move keeps the rooks)
    const struct {
        const char* fen;
        const char* trade;
        bool trades;
    } cases[] = {
        {"3kr3/8/3K4/8/3P4/8/8/4R3 w - - 0 1", "e1e8", true},
        {"8/8/3kr3/8/3P4/3K4/8/4R3 w - - 0 1", "e1e6", false},
    };
    for (const auto& c : cases) {
        engine e;
        e.send("setoption name Search value Modern");
        e.send("setoption name Hash value 16");
        e.send("setoption name SyzygyPath value " + TABLES);
        e.send(std::string("position fen ") + c.fen);
        e.send("go depth 10");
        const std::string with = e.answer();
        EXPECT_EQ(best_of(with) == c.trade, c.trades) << c.fen << "\n" << with;
        const size_t last = with.rfind("info depth 10 ");
        ASSERT_NE(last, std::string::npos) << with;
        EXPECT_EQ(with.find(" tbhits 0 ", last), std::string::npos) << with.substr(last);
    }
}

// The count of table hits at depth 8 on the first position above, for one
// SyzygyProbeDepth.
uint64_t hits_at_probe_depth(int probe_depth) {
    engine e;
    e.send("setoption name SyzygyPath value " + TABLES);
    e.send("setoption name SyzygyProbeDepth value " + std::to_string(probe_depth));
    e.sync();
    e.send("position fen 3kr3/8/3K4/8/3P4/8/8/4R3 w - - 0 1");
    e.send("go depth 8");
    const std::string reply = e.answer();
    const size_t at = reply.rfind(" tbhits ");
    if (at == std::string::npos) return UINT64_MAX;
    return std::stoull(reply.substr(at + 8));
}

// SyzygyProbeDepth is the least remaining depth probed: a higher value
// probes fewer nodes, and one beyond every depth of the search none (the
// root, with five pieces, is not in the tables).
TEST(UciTables, HigherProbeDepthProbesLess) {
    if (!have_tables()) GTEST_SKIP() << "no tables in " << TABLES;
    const uint64_t at1 = hits_at_probe_depth(1), at4 = hits_at_probe_depth(4), at64 = hits_at_probe_depth(64);
    EXPECT_GT(at1, at4);
    EXPECT_GT(at4, 0u);
    EXPECT_EQ(at64, 0u);
}

}  // namespace
