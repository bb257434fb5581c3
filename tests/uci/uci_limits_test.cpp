// The limits of a "go" line as a GUI, a tester or a careless user sends
// them, through the built program: node limits alone and while pondering,
// the strength limit beside a node limit and in front of a mate, clock fields
// written with odd blanks or signs, far mate counts, very short movetimes,
// and Hash values that are no size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_util.h"
#include "uci_util.h"

namespace {

using uci::engine;

using uci::lines_starting;

std::string best_of(const std::string& reply) {
    const std::vector<std::string> lines = lines_starting(reply, "bestmove ");
    return lines.empty() ? "" : lines.back().substr(9, lines.back().find(' ', 9) - 9);
}

// The number behind word in the last line of text that has it, or -1.
long long last_number(const std::string& text, const std::string& word) {
    const std::regex r("(^|[ \n])" + word + " ([0-9]+)");
    long long v = -1;
    for (std::sregex_iterator it(text.begin(), text.end(), r), end; it != end; ++it) v = std::stoll((*it)[2]);
    return v;
}

// Nodes a whole search counted, from the log's summary of the last search;
// the summary is written after the answer, so the engine is asked first.
long long nodes_searched(engine& e) {
    e.sync();
    return last_number(e.log(), "search nodes");
}

// Milliseconds from sending line to the bestmove that answers it.
int64_t answer_time(engine& e, const std::string& line, std::string* reply = nullptr) {
    const int64_t start = uci::now_ms();
    e.send(line);
    const std::string r = e.answer();
    if (reply != nullptr) *reply = r;
    return uci::now_ms() - start;
}

}  // namespace

// While pondering no limit ends the search: "bestmove" waits for the GUI,
// and after "ponderhit" the node limit counts again.
TEST(UciLimits, PonderWithANodeLimitWaitsForTheGui) {
    engine e;
    e.send("setoption name Ponder value true");
    e.send("position startpos moves e2e4");
    for (const char* release : {"ponderhit", "stop"}) {
        SCOPED_TRACE(release);
        e.send("go ponder nodes 1000");
        EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 1500)) << "answered while pondering";
        e.send(release);
        const std::string best = best_of(e.answer());
        EXPECT_EQ(best.size(), 4u) << best;
    }
}

// A node limit alone is the whole limit: the search runs until the nodes are
// spent, past the 6 s that a search without a clock otherwise gets. The
// limit is set to about eight seconds of this build's speed.
TEST(UciLimits, NodeLimitAloneRunsUntilTheNodesAreSpent) {
    engine e;
    std::string r;
    answer_time(e, "go movetime 1000", &r);
    const long long nps = last_number(r, "nps");
    ASSERT_GT(nps, 0) << r;
    const long long limit = nps * 8;
    e.send("position startpos");
    const int64_t took = answer_time(e, "go nodes " + std::to_string(limit));
    EXPECT_GE(nodes_searched(e), limit) << "after " << took << " ms";
}

// The strength limit's budget and the GUI's node limit: the smaller counts.
TEST(UciLimits, StrengthLimitKeepsTheGuisSmallerNodeLimit) {
    engine e;
    e.send("setoption name UCI_LimitStrength value true");
    e.send("setoption name UCI_Elo value 1650");
    e.send("position startpos");
    e.send("go nodes 50");
    e.answer();
    const long long small = nodes_searched(e);
    // the first depth always completes, and the poll looks every thousand
    // nodes or so; the strength budget at 1650 is about 150,000 nodes
    EXPECT_GT(small, 0);
    EXPECT_LT(small, 5000);
    // a GUI limit above the budget leaves the budget in charge
    e.send("go nodes 100000000");
    e.answer();
    EXPECT_LT(nodes_searched(e), 1000000);
}

// The weakened engine never trades a mate in one for a longer mate nor for a
// good capture, with either search at its lowest setting.
TEST(UciLimits, StrengthLimitPlaysTheMateInOne) {
    const struct {
        const char* fen;
        const char* mate;
    } rows[] = {{"k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1h8"},
                // Qxf7 mates, Bxf7+ wins a pawn
                {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7"}};
    for (const char* search : {"Classic", "Modern"}) {
        engine e;
        e.send(std::string("setoption name Search value ") + search);
        e.send("setoption name UCI_LimitStrength value true");
        e.send("setoption name UCI_Elo value 1000");
        for (const auto& row : rows) {
            for (int i = 0; i < 12; ++i) {
                e.send(std::string("position fen ") + row.fen);
                e.send("go wtime 60000 btime 60000");
                EXPECT_EQ(best_of(e.answer()), row.mate) << search << " " << row.fen << " try " << i;
            }
        }
    }
}

// Clock fields are words like the rest: two blanks, a tab or a plus sign in
// front of the number still give the clock, and a clock of 30 s gets about
// a second, not an answer at once.
TEST(UciLimits, ClockFieldsAreReadAsWords) {
    engine e;
    for (const char* go : {"go wtime  30000 btime  30000", "go wtime\t30000 btime\t30000",
                           "go wtime +30000 btime +30000"}) {
        e.send("position startpos");
        const int64_t took = answer_time(e, go);
        EXPECT_GE(took, 500) << go;
    }
}

// A mate count too far for the search's tables still searches and answers
// with the mate found.
TEST(UciLimits, FarMateCountStillSearches) {
    engine e;
    e.send("position fen r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1");
    e.send("go mate 3");
    const std::string near = e.answer();
    ASSERT_FALSE(lines_starting(near, "info depth").empty()) << near;
    for (const char* go : {"go mate 34", "go mate 100", "go mate 2147483648"}) {
        e.send("position fen r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1");
        e.send(go);
        const std::string r = e.answer();
        EXPECT_NE(r.find(" score mate 3 "), std::string::npos) << go << "\n" << r;
        EXPECT_EQ(best_of(r), best_of(near)) << go;
    }
}

// A very short movetime is used, not given up after a millisecond.
TEST(UciLimits, ShortMovetimeIsMostlyUsed) {
    engine e;
    e.send("position startpos");
    for (int movetime : {12, 20}) {
        std::string r;
        const int64_t took = answer_time(e, "go movetime " + std::to_string(movetime), &r);
        EXPECT_GE(took, movetime / 2) << r;
    }
}

// A Hash value that is no size is refused and the table stays.
TEST(UciLimits, HashValueThatIsNoSizeKeepsTheTable) {
    engine e;
    e.send("setoption name Hash value 4");
    e.sync();
    for (const char* value : {"-1", "abc", "", "12abc", "+"}) {
        SCOPED_TRACE(value);
        e.send(std::string("setoption name Hash value ") + value);
        const std::string r = e.sync();
        EXPECT_EQ(lines_starting(r, "info string"),
                  std::vector<std::string>{"info string Hash must be a number of MB from 0 to 4096; the table stays "
                                           "at 4 MB"})
            << r;
        e.send("position startpos");
        e.send("go depth 3");
        const std::string search = e.answer();
        EXPECT_NE(search.find(" hashfull "), std::string::npos) << "the table was dropped:\n" << search;
    }
    // a plus sign is a number's own; 0 still frees the table
    e.send("setoption name Hash value +2");
    EXPECT_TRUE(lines_starting(e.sync(), "info string").empty());
    e.send("setoption name Hash value 0");
    e.send("go depth 3");
    EXPECT_EQ(e.answer().find(" hashfull "), std::string::npos);
}

// A size beyond 4096 MB is taken as 4096 and said so in one line; 4096
// itself is no such size. The address space is limited, as "ulimit -v"
// does, so that the largest table is refused rather than made: the line
// that says so follows, naming the table of 2 MB that stays (no sanitizer
// build runs under the limit).
TEST(UciLimits, HashBeyondTheLargestIsTakenAsTheLargestAndSaidSo) {
    if (std::getenv("VORN_SANITIZED") != nullptr) GTEST_SKIP() << "a sanitizer needs an address space beyond the limit";
    constexpr rlim_t LIMIT = 1024ull << 20;
    const std::string refused = "info string no memory for a hash table of 4096 MB; the table stays at 2 MB";
    const struct {
        const char* value;
        std::vector<std::string> said;
    } cases[] = {
        {"4097", {"info string Hash must be a number of MB from 0 to 4096; 4097 is taken as 4096", refused}},
        {"+5000", {"info string Hash must be a number of MB from 0 to 4096; +5000 is taken as 4096", refused}},
        {"99999999999999999999",
         {"info string Hash must be a number of MB from 0 to 4096; 99999999999999999999 is taken as 4096", refused}},
        {"4096", {refused}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const cli::result r = cli::run(std::string("uci\nsetoption name Hash value 2\nsetoption name Hash value ") +
                                           c.value + "\nquit\n",
                                       {}, LIMIT);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(lines_starting(r.out, "info string"), c.said) << r.out;
    }
}
