// The built program's "go perft" in UCI mode: the list of first moves and
// the total, isready, stop and quit during a count, the refused depths, and
// the counts against Stockfish's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/oracle.h"
#include "tests/test_util.h"
#include "tests/uci_util.h"

namespace {

using uci::engine;

// The reply to a go perft, up to its total line. A sync after the go would
// be answered during the count, in the middle of the list.
std::string perft_reply(engine& e) {
    std::string reply;
    if (!e.read_until(uci::starts("Nodes searched: "), &reply)) reply += "[no total]";
    return reply;
}

TEST(UciPerft, ListsEachMoveAndTheTotal) {
    engine e;
    e.send("position fen 8/8/8/8/8/k7/8/K6R w - - 0 1");
    e.send("go perft 1");
    EXPECT_EQ(perft_reply(e), "a1b1: 1\nh1g1: 1\nh1f1: 1\nh1e1: 1\nh1d1: 1\nh1c1: 1\nh1b1: 1\nh1h2: 1\nh1h3: 1\n"
                              "h1h4: 1\nh1h5: 1\nh1h6: 1\nh1h7: 1\nh1h8: 1\n\nNodes searched: 14\n");
    e.send("position fen 8/8/8/8/8/k7/8/K6R w - - 0 1");
    e.send("go perft 2");
    EXPECT_EQ(perft_reply(e), "a1b1: 3\nh1g1: 3\nh1f1: 3\nh1e1: 3\nh1d1: 3\nh1c1: 3\nh1b1: 1\nh1h2: 3\nh1h3: 2\n"
                              "h1h4: 1\nh1h5: 3\nh1h6: 3\nh1h7: 3\nh1h8: 3\n\nNodes searched: 37\n");
    // promotions name their piece
    e.send("position fen 8/1P6/8/8/8/8/8/k1K5 w - - 0 1");
    e.send("go perft 1");
    EXPECT_EQ(perft_reply(e), "c1d1: 1\nc1c2: 1\nc1d2: 1\nb7b8q: 1\nb7b8r: 1\nb7b8b: 1\nb7b8n: 1\n\nNodes searched: 7\n");
    e.send("go perft 2");
    EXPECT_EQ(perft_reply(e), "c1d1: 3\nc1c2: 1\nc1d2: 3\nb7b8q: 1\nb7b8r: 1\nb7b8b: 1\nb7b8n: 1\n\nNodes searched: 11\n");
    // nothing follows the total
    EXPECT_EQ(e.sync(), "readyok\n");
    e.send("position startpos");
    e.send("go perft 5");
    const std::string reply = perft_reply(e);
    EXPECT_NE(reply.find("\ne2e4: 405385\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("\n\nNodes searched: 4865609\n"), std::string::npos) << reply;
    EXPECT_EQ(e.sync(), "readyok\n");
    EXPECT_EQ(e.output().find("bestmove"), std::string::npos) << e.output();
}

// A count that would run for ever answers isready, ends at stop and lets
// quit end the program. Its first move mates (count 0, listed at once); the
// second one's tree is far too big to finish, so that what the count has
// at the stop is known however busy the machine is.
const char* const MATE_FIRST = "6rk/6p1/8/8/3QQ2K/8/8/7R w - - 0 1";

TEST(UciPerft, AnswersIsreadyAndStopsAtStop) {
    engine e;
    e.send(std::string("position fen ") + MATE_FIRST);
    e.send("go perft 20");
    std::string reply;
    ASSERT_TRUE(e.read_until(uci::is_line("h4g4: 0"), &reply)) << reply;
    EXPECT_EQ(e.sync(), "readyok\n");
    e.send("stop");
    ASSERT_TRUE(e.read_until(uci::starts("info string"), &reply)) << reply;
    EXPECT_EQ(reply, "info string go perft stopped: 1 of 57 moves counted, 0 nodes below them\n");
    // the count is over: the command loop answers, the position is the same
    e.send("go perft 1");
    reply = perft_reply(e);
    EXPECT_NE(reply.find("\n\nNodes searched: 57\n"), std::string::npos) << reply;
    EXPECT_EQ(e.sync(), "readyok\n");
    EXPECT_EQ(e.output().find("bestmove"), std::string::npos) << e.output();

    // a stop sent with the go ends the count before a first move is done
    e.send("position startpos");
    e.send("go perft 20\nstop");
    ASSERT_TRUE(e.read_until(uci::starts("info string"), &reply)) << reply;
    EXPECT_EQ(reply, "info string go perft stopped: 0 of 20 moves counted, 0 nodes below them\n");
    EXPECT_EQ(e.sync(), "readyok\n");
}

TEST(UciPerft, QuitEndsTheProgramDuringTheCount) {
    engine e;
    e.send("go perft 20");
    // the command loop waits for the count: only the count answers this
    EXPECT_EQ(e.sync(), "readyok\n");
    e.send("quit");
    EXPECT_EQ(e.wait_exit(uci::REPLY_MS), 0);
    EXPECT_EQ(e.output().find("Nodes searched"), std::string::npos) << e.output();
    EXPECT_EQ(e.output().find("info string go perft"), std::string::npos) << e.output();
}

TEST(UciPerft, RefusesDepthsOutsideTheConsolesRange) {
    const std::string refusal = "info string go perft: the depth must be a number from 1 to 64\n";
    engine e;
    for (const char* line : {"go perft", "go perft 0", "go perft 65", "go perft -1", "go perft x", "go perft 2 3",
                             "go perft 99999999999", "go perft 1.5"}) {
        e.send(line);
        EXPECT_EQ(e.sync(), refusal + "readyok\n") << line;
    }
    // the refusals leave the game position untouched and the engine answering
    e.send("go perft 1");
    const std::string reply = perft_reply(e);
    EXPECT_NE(reply.find("\nNodes searched: 20\n"), std::string::npos) << reply;
}

// The counts of every first move, against Stockfish's go perft and the
// console's divide: standard positions and Chess960 castling.
TEST(UciPerft, EqualsStockfishsSplit) {
    const std::string path = stockfish_path();
    oracle sf;
    if (path.empty() || !oracle_start(&sf, path)) GTEST_SKIP() << "stockfish is not installed";
    struct perft_case {
        const char* fen;
        int depth;
        bool chess960;
    };
    const int deep = under_sanitizers() ? 2 : 3;
    const perft_case cases[] = {
        {START_FEN, deep + 1, false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", deep, false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", deep + 1, false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", deep, false},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", deep, false},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", deep, true},
        {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", deep, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", deep, false},
    };
    for (const perft_case& c : cases) {
        SCOPED_TRACE(c.fen);
        engine e;
        if (c.chess960) {
            e.send("setoption name UCI_Chess960 value true");
            e.sync();
        }
        ASSERT_TRUE(oracle_set_chess960(&sf, c.chess960));
        e.send(std::string("position fen ") + c.fen);
        e.send("go perft " + std::to_string(c.depth));
        std::string reply;
        ASSERT_TRUE(e.read_until(uci::starts("Nodes searched: "), &reply)) << reply;
        std::vector<split_entry> ours;
        std::istringstream in(reply);
        std::string line;
        uint64_t total = 0;
        while (std::getline(in, line)) {
            split_entry s;
            if (parse_split_line(line, &s)) ours.push_back(s);
            if (line.rfind("Nodes searched: ", 0) == 0) total = std::stoull(line.substr(16));
        }
        std::vector<split_entry> theirs;
        uint64_t their_total = 0;
        ASSERT_TRUE(oracle_perft(&sf, c.fen, {}, c.depth, &theirs, &their_total));
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(total, their_total);
        EXPECT_FALSE(ours.empty());
    }
    oracle_stop(&sf);
}

}  // namespace
