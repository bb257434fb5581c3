// The search in several threads, through the built program as a GUI drives
// it: what stops a search (stop, quit, the end of a node budget, a proven
// mate) stops all of its threads; isready and ponderhit are answered while
// they search; the answers and reports are the main thread's, the node
// counts everyone's; and Threads 1 is the engine of one thread, node for
// node. Both searches, 2 to 8 threads. The ThreadSanitizer build runs these
// (make test-thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "uci_util.h"

namespace {

using uci::engine;
using uci::lines_starting;

// The number behind a word of an info line ("nodes 1234"), or -1.
long long figure(const std::string& line, const std::string& word) {
    const std::string key = " " + word + " ";
    const size_t at = line.find(key);
    if (at == std::string::npos) return -1;
    return std::stoll(line.substr(at + key.size()));
}

// The move of a bestmove line.
std::string best_of(const std::string& reply) {
    const std::vector<std::string> best = lines_starting(reply, "bestmove ");
    if (best.size() != 1) return "";
    const std::string rest = best[0].substr(9);
    return rest.substr(0, rest.find(' '));
}

struct setting {
    const char* search;
    int threads;
};

std::string name_of(const testing::TestParamInfo<setting>& i) {
    return std::string(i.param.search) + "_" + std::to_string(i.param.threads) + "_threads";
}

const setting SETTINGS[] = {{"Classic", 2}, {"Classic", 8}, {"Modern", 2}, {"Modern", 4}, {"Modern", 8}};

// An engine with the search and the threads of a setting, and a table.
struct threaded_engine : engine {
    explicit threaded_engine(const setting& s, int hash_mb = 32) {
        send(std::string("setoption name Search value ") + s.search);
        send("setoption name Threads value " + std::to_string(s.threads));
        send("setoption name Hash value " + std::to_string(hash_mb));
        sync();
    }
};

// A middlegame with many moves, so that no search ends on its own soon.
const std::string MIDDLEGAME = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
const std::vector<std::string> MIDDLEGAME_MOVES_SAMPLE = {"c4d5", "c4c5", "f1d3", "f1e2", "a2a3", "h2h3", "d1c2"};

class ThreadsSearch : public testing::TestWithParam<setting> {};

// "stop" ends an infinite search of every thread: one bestmove, legal, and
// the program answers at once afterwards; "isready" during the search is
// answered before the bestmove.
TEST_P(ThreadsSearch, StopAndIsreadyDuringTheSearch) {
    threaded_engine e(GetParam());
    e.send(MIDDLEGAME);
    e.send("go infinite");
    // the search runs: no bestmove for a while, and isready is answered
    EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 300));
    const std::string ready = e.sync();
    EXPECT_EQ(lines_starting(ready, "bestmove").size(), 0u) << ready;
    e.send("stop");
    const std::string reply = e.answer();
    EXPECT_FALSE(best_of(reply).empty()) << reply;
    EXPECT_FALSE(lines_starting(ready + reply, "info depth ").empty()) << ready << reply;
    // nothing of the search comes after its bestmove
    const std::string after = e.sync();
    EXPECT_TRUE(lines_starting(after, "info depth").empty()) << after;
    EXPECT_TRUE(lines_starting(after, "bestmove").empty()) << after;
}

// A ponder search waits for ponderhit, then plays on its clock.
TEST_P(ThreadsSearch, PonderhitThenTheClock) {
    threaded_engine e(GetParam());
    e.send("position startpos moves e2e4 e7e5");
    e.send("go ponder wtime 2000 btime 2000");
    EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 300));
    e.send("ponderhit");
    const std::string reply = e.answer();
    EXPECT_FALSE(best_of(reply).empty()) << reply;
}

// "quit" during a search ends the program, with every thread.
TEST_P(ThreadsSearch, QuitDuringTheSearchEndsTheProgram) {
    threaded_engine e(GetParam());
    e.send(MIDDLEGAME);
    e.send("go infinite");
    EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 200));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(uci::REPLY_MS), 0);
}

// "go nodes N" counts the nodes of all threads: the search ends near N in
// all, not near N in each thread.
TEST_P(ThreadsSearch, NodeLimitCountsEveryThread) {
    threaded_engine e(GetParam());
    const long long limit = 300000;
    e.send(MIDDLEGAME);
    e.send("go nodes " + std::to_string(limit));
    const std::string reply = e.answer();
    const std::vector<std::string> info = lines_starting(reply, "info depth ");
    ASSERT_FALSE(info.empty()) << reply;
    EXPECT_FALSE(best_of(reply).empty()) << reply;
    // the last completed depth's count is below the limit plus what the
    // threads search between two of the main thread's looks at the count
    // (a thousand of its full-width nodes, and the quiescence nodes below
    // them, in every thread); a limit counted per thread would let them
    // search GetParam().threads times as far
    const long long threads = GetParam().threads;
    const long long last = figure(info.back(), "nodes");
    EXPECT_GT(last, 0) << info.back();
    EXPECT_LT(last, limit + limit * threads / 4) << info.back();
}

// MultiPV with threads: every depth reports its lines, numbered, each with
// a different first move.
TEST_P(ThreadsSearch, MultiPvLinesComeFromTheMainThread) {
    threaded_engine e(GetParam());
    e.send("setoption name MultiPV value 3");
    e.send(MIDDLEGAME);
    e.send("go depth 6");
    const std::string reply = e.answer();
    const std::vector<std::string> info = lines_starting(reply, "info depth ");
    for (int depth = 1; depth <= 6; ++depth) {
        std::vector<std::string> firsts;
        for (const std::string& l : info) {
            if (figure(l, "depth") != depth) continue;
            if (l.find(" multipv ") == std::string::npos) continue;
            EXPECT_EQ(figure(l, "multipv"), static_cast<long long>(firsts.size()) + 1) << l;
            const size_t pv = l.find(" pv ");
            ASSERT_NE(pv, std::string::npos) << l;
            firsts.push_back(l.substr(pv + 4, 4));
        }
        EXPECT_EQ(firsts.size(), 3u) << "depth " << depth << "\n" << reply;
        std::sort(firsts.begin(), firsts.end());
        EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end()) << reply;
    }
    EXPECT_FALSE(best_of(reply).empty()) << reply;
}

// "go mate" stops once the mate is proven, threads or not, and
// "searchmoves" keeps the answer to its moves.
TEST_P(ThreadsSearch, MateAndSearchmoves) {
    threaded_engine e(GetParam());
    e.send("position fen 7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
    e.send("go mate 2");
    const std::string mate = e.answer();
    EXPECT_NE(mate.find("score mate 2 "), std::string::npos) << mate;
    const std::string move = best_of(mate);
    EXPECT_TRUE(move == "a2a7" || move == "b1b7") << mate;

    e.send(MIDDLEGAME);
    e.send("go depth 6 searchmoves h2h3 a2a3");
    const std::string only = e.answer();
    const std::string best = best_of(only);
    EXPECT_TRUE(best == "h2h3" || best == "a2a3") << only;
}

// The info lines of a search are the main thread's: depths one after the
// other, each once, and the node counts never fall.
TEST_P(ThreadsSearch, ReportsInOrderWithGrowingNodeCounts) {
    threaded_engine e(GetParam());
    e.send(MIDDLEGAME);
    e.send("go depth 7");
    const std::string reply = e.answer();
    long long depth = 0, nodes = 0;
    for (const std::string& l : lines_starting(reply, "info depth ")) {
        if (l.find(" currmove ") != std::string::npos) continue;
        EXPECT_EQ(figure(l, "depth"), depth + 1) << l;
        depth = figure(l, "depth");
        EXPECT_GE(figure(l, "nodes"), nodes) << l;
        nodes = figure(l, "nodes");
        EXPECT_GE(figure(l, "hashfull"), 0) << l;
        EXPECT_LE(figure(l, "hashfull"), 1000) << l;
    }
    EXPECT_EQ(depth, 7) << reply;
}

INSTANTIATE_TEST_SUITE_P(Settings, ThreadsSearch, testing::ValuesIn(SETTINGS), name_of);

// The nodes of a search at a fixed depth: the last info line's count.
long long nodes_to_depth(engine& e, const std::string& position, int depth) {
    e.send(position);
    e.send("go depth " + std::to_string(depth));
    const std::string reply = e.answer();
    const std::vector<std::string> info = lines_starting(reply, "info depth " + std::to_string(depth) + " ");
    return info.empty() ? -1 : figure(info.back(), "nodes");
}

// Threads 1 is the engine of one thread, node for node, with both
// searches: set back after a search in four threads and a new game, which
// empties the table the threads filled and makes the modern search forget
// the move history their search shaped. Without the new game the modern
// search would start from that history, and its count would differ.
TEST(ThreadsOne, OneThreadSearchesNodeForNode) {
    for (const char* search : {"Classic", "Modern"}) {
        SCOPED_TRACE(search);
        engine fresh;
        fresh.send(std::string("setoption name Search value ") + search);
        fresh.send("setoption name Hash value 16");
        const long long alone = nodes_to_depth(fresh, MIDDLEGAME, 6);
        EXPECT_GT(alone, 0);

        engine e;
        e.send(std::string("setoption name Search value ") + search);
        e.send("setoption name Hash value 16");
        e.send("setoption name Threads value 4");
        EXPECT_GT(nodes_to_depth(e, MIDDLEGAME, 6), 0);
        e.send("ucinewgame");
        e.send("setoption name Threads value 1");
        EXPECT_EQ(nodes_to_depth(e, MIDDLEGAME, 6), alone);
    }
}

// The node count of "bench 2".
long long bench_nodes(engine& e) {
    e.send("bench 2");
    std::string reply;
    e.read_until([](const std::string& l) { return l.find(" nodes ") != std::string::npos && l.find(" nps") != std::string::npos; },
                 &reply);
    const std::vector<std::string> lines = lines_starting(reply, "");
    return lines.empty() ? -1 : std::atoll(lines.back().c_str());
}

// The bench is the engine's own figure, searched in one thread whatever
// Threads says, with either search.
TEST(ThreadsOne, BenchIsSingleThreaded) {
    for (const char* search : {"Classic", "Modern"}) {
        SCOPED_TRACE(search);
        engine fresh;
        fresh.send(std::string("setoption name Search value ") + search);
        const long long alone = bench_nodes(fresh);
        EXPECT_GT(alone, 0);
        engine e;
        e.send(std::string("setoption name Search value ") + search);
        e.send("setoption name Threads value 4");
        EXPECT_EQ(bench_nodes(e), alone);
    }
}

// A Threads value out of range is refused, one line each; a change sent
// during a search waits for the search to end, and takes effect for the
// next one.
TEST(ThreadsOption, OutOfRangeAndChangedDuringASearch) {
    engine e;
    e.send("setoption name Threads value 0");
    e.send("setoption name Threads value 100000");
    e.send("setoption name Threads value 3");
    const std::string set = e.sync();
    const std::string refused = "info string Threads must be a number from 1 to 1024; the search stays at 1 thread";
    EXPECT_EQ(lines_starting(set, "info "), (std::vector<std::string>{refused, refused})) << set;
    e.send(MIDDLEGAME);
    e.send("go infinite");
    EXPECT_TRUE(e.quiet(uci::starts("bestmove"), 200));
    e.send("setoption name Threads value 2");
    e.send("stop");
    const std::string reply = e.answer();
    // the setoption is echoed only after the search's bestmove
    EXPECT_EQ(reply.find("arg1: Threads"), std::string::npos) << reply;
    const std::string after = e.sync();
    EXPECT_NE(after.find("arg1: Threads"), std::string::npos) << after;
    e.send("go depth 5");
    EXPECT_FALSE(best_of(e.answer()).empty());
}

// A value that is no count of threads from 1 to 1024 is refused in one line
// that says how many threads the search keeps, as Hash refuses a value that
// is no size; the threads stay as they were, and the search runs on.
TEST(ThreadsOption, ValueThatIsNoCountKeepsTheThreads) {
    engine e;
    e.send("setoption name Threads value 3");
    EXPECT_TRUE(lines_starting(e.sync(), "info ").empty());
    for (const char* value : {"0", "-1", "abc", "", "1025", "12abc", "+", "3 4", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        e.send(std::string("setoption name Threads value ") + value);
        const std::string r = e.sync();
        EXPECT_EQ(lines_starting(r, "info "),
                  std::vector<std::string>{
                      "info string Threads must be a number from 1 to 1024; the search stays at 3 threads"})
            << r;
    }
    // a plus sign is a number's own, and the refusal after it names the
    // threads the search has now
    e.send("setoption name Threads value +2");
    EXPECT_TRUE(lines_starting(e.sync(), "info ").empty());
    e.send("setoption name Threads value abc");
    EXPECT_EQ(lines_starting(e.sync(), "info "),
              std::vector<std::string>{"info string Threads must be a number from 1 to 1024; the search stays at 2 threads"});
    e.send(MIDDLEGAME);
    e.send("go depth 5");
    EXPECT_NE(e.answer().find("\nbestmove "), std::string::npos);
}

// With too little memory for all the threads asked for, the engine keeps
// those it could make, each with everything it searches with, says so in
// one info line, and searches on: no helper is left to make the modern
// search's tables during a search, where running out would end the program.
// Both ways in: Threads asked for with the modern search chosen, and the
// modern search chosen for threads made for the classic one (first as many
// as can be had, then a tenth fewer, which all fit without the modern
// search's tables, so that those may be what runs out). The address space is limited as "ulimit -v" does, which
// the sanitizer builds cannot run under.
TEST(ThreadsOption, TooLittleMemoryKeepsTheThreadsThatCouldBeMade) {
    if (std::getenv("VORN_SANITIZED") != nullptr) GTEST_SKIP() << "a sanitizer needs an address space beyond the limit";
    constexpr rlim_t LIMIT = 400ull << 20;
    // the main thread's own tables and the table first, so that the helpers
    // are what runs out
    const std::string prepare =
        "uci\nsetoption name Hash value 16\nsetoption name Search value Modern\nposition startpos\ngo depth 1\n";
    const std::string search = "isready\nposition startpos moves e2e4\ngo depth 8\ngo movetime 300\nisready\nquit\n";
    const std::string threads_said = "info string Threads: 1024 threads cannot be had; the search keeps ";
    const std::string tables_said = "info string Threads: the Modern search's tables cannot be had for ";
    // The number an info line ends with, after checking that exactly one
    // line begins so; -1 without one.
    const auto kept_by = [](const cli::result& r, const std::string& line) {
        const std::vector<std::string> said = lines_starting(r.out, line);
        EXPECT_EQ(said.size(), 1u) << r.out;
        return said.size() == 1 ? std::stoll(said[0].substr(said[0].rfind(' ') + 1)) : -1;
    };
    // Whether the modern search's tables fit beside the threads depends on
    // what the system took for them: when they do not, one line says how
    // many threads stay, fewer than there were.
    const auto tables_for = [&](const cli::result& r, long long threads) {
        const std::string line = tables_said + std::to_string(threads) + " threads; the search keeps ";
        const std::vector<std::string> said = lines_starting(r.out, "info string Threads: the Modern");
        ASSERT_LE(said.size(), 1u) << r.out;
        if (said.empty()) return;
        EXPECT_EQ(said[0].rfind(line, 0), 0u) << said[0];
        EXPECT_LT(kept_by(r, line), threads);
    };
    // a run searches on after the change, and ends normally
    const auto searched_on = [](const cli::result& r) {
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(lines_starting(r.out, "readyok").size(), 2u) << r.out;
        // the first search's, then one for each search after the change
        EXPECT_EQ(lines_starting(r.out, "bestmove ").size(), 3u) << r.out;
    };
    {
        SCOPED_TRACE("modern, then threads");
        const cli::result r = cli::run(prepare + "setoption name Threads value 1024\n" + search, {}, LIMIT);
        const long long kept = kept_by(r, threads_said);
        EXPECT_GT(kept, 1);
        EXPECT_LT(kept, 1024);
        searched_on(r);
    }
    const std::string classic = prepare + "setoption name Search value Classic\nsetoption name Threads value ";
    long long classic_kept = 0;
    {
        SCOPED_TRACE("as many classic threads as can be had, then modern");
        const cli::result r = cli::run(classic + "1024\nsetoption name Search value Modern\n" + search, {}, LIMIT);
        classic_kept = kept_by(r, threads_said);
        ASSERT_GE(classic_kept, 10);
        tables_for(r, classic_kept);
        searched_on(r);
    }
    {
        SCOPED_TRACE("a tenth fewer classic threads, then modern");
        const long long asked = classic_kept * 9 / 10;
        const cli::result r =
            cli::run(classic + std::to_string(asked) + "\nsetoption name Search value Modern\n" + search, {}, LIMIT);
        EXPECT_TRUE(lines_starting(r.out, "info string Threads: " + std::to_string(asked) + " threads").empty()) << r.out;
        tables_for(r, asked);
        searched_on(r);
    }
}

}  // namespace
