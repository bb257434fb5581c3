// The input poll of a running search, fed through a pipe: which lines stop
// the search, move its deadline or get an answer at once, which are kept for
// the command loop, and how go searches end on them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "io/clock.h"
#include "io/input.h"
#include "search/driver.h"
#include "search/poll.h"
#include "search/classic/search.h"
#include "search/state.h"
#include "search_util.h"
#include "test_util.h"

using searchutil::ctx;

namespace {

using searchutil::delayed_writer;
using searchutil::go_output;
using searchutil::input_pipe;
using searchutil::legal_texts;
using searchutil::run_go;
using testutil::setup;

// A deadline an hour away, a ponder allotment of 70 ms and a countdown that
// shows whether the poll set it.
constexpr uint64_t PONDERHIT_ALLOTMENT_MS = 70;
constexpr int COUNTDOWN = 5000;

void search_running() {
    ctx->deadline = now_ms() + 3600000;
    ctx->ponderhit_allotment = PONDERHIT_ALLOTMENT_MS;
    ctx->pondering = 1;
    ctx->poll_countdown = COUNTDOWN;
    ctx->ponder_stop = 0;
    ctx->quit_requested = 0;
}

// Every line the command loop gets after the poll; ends the input first so
// that the last read does not wait.
std::vector<std::string> lines_left(input_pipe& in) {
    in.close_write();
    std::vector<std::string> out;
    std::string line;
    while (io::next_line(&line)) out.push_back(line);
    return out;
}

struct poll_case {
    const char* name;
    std::string input;
    bool ponder_mode;
    bool close_input;  // the GUI closes its end after writing
    int result;
    bool deadline_zero;
    bool ponder_stop;
    bool quit;
    bool ponderhit;  // pondering ended, deadline moved, countdown 256
    std::string printed;
    std::vector<std::string> kept;
};

// clang-format off
const std::vector<poll_case>& poll_cases() {
    static const std::vector<poll_case> cases = {
        // name, input, ponder mode, input closed, result, deadline 0, ponder_stop, quit, ponderhit, printed, kept
        {"nothing_waiting", "", false, false, 0, false, false, false, false, "", {}},
        {"stop", "stop\n", false, false, 1, true, false, false, false, "", {}},
        {"stop_in_ponder_mode", "stop\n", true, false, 1, true, true, false, false, "", {}},
        {"top_in_ponder_mode", "top\n", true, false, 1, true, true, false, false, "", {}},
        {"top", "top\n", false, false, 1, true, false, false, false, "", {}},
        {"quit", "quit\n", true, false, 1, true, false, true, false, "", {}},
        // the command is the first word: blanks, tabs and a Windows line end around it
        {"stop_with_blank", "stop \n", true, false, 1, true, true, false, false, "", {}},
        {"stop_with_cr_lf", "stop\r\n", false, false, 1, true, false, false, false, "", {}},
        {"stop_after_blank_and_tab", " \tstop\t\n", false, false, 1, true, false, false, false, "", {}},
        {"quit_with_cr_lf", "quit\r\n", false, false, 1, true, false, true, false, "", {}},
        {"ponderhit_with_cr_lf", "ponderhit\r\n", false, false, 0, false, false, false, true, "", {}},
        {"isready_with_cr_lf", "isready\r\n", false, false, 0, false, false, false, false, "readyok\n", {}},
        // a kept "go" takes every later line with it, its "stop" too
        {"go_keeps_its_stop", "go infinite\nstop\nisready\n", false, false, 0, false, false, false, false, "",
         {"go infinite", "stop", "isready"}},
        {"stop_then_go_then_stop", "stop\ngo infinite\nstop\n", false, false, 1, true, false, false, false, "",
         {"go infinite", "stop"}},
        {"upper_case_is_kept", "STOP\n", true, false, 0, false, false, false, false, "", {"STOP"}},
        {"ponderhit", "ponderhit\n", false, false, 0, false, false, false, true, "", {}},
        {"isready_answers_at_once", "isready\n", false, false, 0, false, false, false, false, "readyok\n", {}},
        {"other_lines_are_kept_in_order",
         "position startpos moves e2e4\nsetoption name Hash value 1\n\ngo depth 3\n",
         false, false, 0, false, false, false, false, "",
         {"position startpos moves e2e4", "setoption name Hash value 1", "", "go depth 3"}},
        {"ponderhit_then_stop_in_one_read", "ponderhit\nstop\n", false, false, 1, true, false, false, true, "", {}},
        // the stop ended the pondering: the hit has nothing left to act on
        {"stop_then_ponderhit_is_no_hit", "stop\nponderhit\n", false, false, 1, true, false, false, false, "", {}},
        {"kept_line_stop_and_isready", "ucinewgame\nstop\nisready\n",
         false, false, 1, true, false, false, false, "readyok\n", {"ucinewgame"}},
        {"end_of_input_stops", "", false, true, 1, true, false, false, false, "", {}},
        {"kept_line_then_end_of_input", "debug on\n", false, true, 1, true, false, false, false, "", {"debug on"}},
    };
    return cases;
}
// clang-format on

void PrintTo(const poll_case& c, std::ostream* os) { *os << c.name; }

class CheckInput : public testing::TestWithParam<poll_case> {};

TEST_P(CheckInput, ActsOnStopQuitPonderhitAndIsreadyKeepsTheRest) {
    const poll_case& c = GetParam();
    input_pipe in;
    searchutil::test_settings.ponder = c.ponder_mode ? 1 : 0;
    if (!c.input.empty()) in.send(c.input);
    if (c.close_input) in.close_write();
    search_running();
    const uint64_t before = now_ms();
    testing::internal::CaptureStdout();
    const int r = check_input(ctx);
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    const uint64_t after = now_ms();

    EXPECT_EQ(r, c.result);
    EXPECT_EQ(printed, c.printed);
    if (c.deadline_zero) {
        EXPECT_EQ(ctx->deadline, 0u);
    } else if (c.ponderhit) {
        EXPECT_GE(ctx->deadline, before + PONDERHIT_ALLOTMENT_MS);
        EXPECT_LE(ctx->deadline, after + PONDERHIT_ALLOTMENT_MS);
    } else {
        EXPECT_GT(ctx->deadline, after + 3000000);
    }
    EXPECT_EQ(ctx->ponder_stop, c.ponder_stop ? 1 : 0);
    EXPECT_EQ(ctx->quit_requested, c.quit ? 1 : 0);
    if (c.ponderhit) {
        EXPECT_EQ(ctx->pondering, 0);
        EXPECT_EQ(ctx->poll_countdown, 256);
    } else {
        EXPECT_EQ(ctx->poll_countdown, COUNTDOWN);
    }
    if (r == 0 && !c.ponderhit) {
        EXPECT_EQ(ctx->pondering, 1);
    }
    EXPECT_EQ(lines_left(in), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckInput, testing::ValuesIn(poll_cases()),
                         [](const testing::TestParamInfo<poll_case>& i) { return std::string(i.param.name); });

TEST(CheckInput, APartLineWaitsForItsEnd) {
    input_pipe in;
    search_running();
    in.send("sto");
    EXPECT_EQ(check_input(ctx), 0);
    EXPECT_NE(ctx->deadline, 0u);
    in.send("p\n");
    EXPECT_EQ(check_input(ctx), 1);
    EXPECT_EQ(ctx->deadline, 0u);
    EXPECT_TRUE(lines_left(in).empty());
}

// Input that is all there at the first poll but takes more than one read of
// the descriptor: a line longer than one read before "stop", and a last
// "stop" without its line end followed by the end of input.
struct complete_input_case {
    const char* name;
    std::string text;
    bool close_input;
    std::vector<std::string> kept;
};

const std::vector<complete_input_case>& complete_input_cases() {
    static const std::string longer = "position fen " + std::string(10000, 'x');
    static const std::vector<complete_input_case> cases = {
        {"long_line_then_stop", longer + "\nstop\n", false, {longer}},
        {"stop_without_line_end_then_end_of_input", "stop", true, {}},
    };
    return cases;
}

// Polls until one says stop; the number of polls, 0 for none within max.
int polls_until_stop(int max) {
    for (int n = 1; n <= max; ++n)
        if (check_input(ctx) == 1) return n;
    return 0;
}

TEST(CheckInput, LinesAreActedOnWholeOnceTheyAreComplete) {
    for (const complete_input_case& c : complete_input_cases()) {
        SCOPED_TRACE(c.name);
        input_pipe in;
        search_running();
        in.send(c.text);
        if (c.close_input) in.close_write();
        EXPECT_NE(polls_until_stop(10), 0);
        EXPECT_EQ(ctx->deadline, 0u);
        const std::vector<std::string> kept = lines_left(in);
        ASSERT_EQ(kept.size(), c.kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].size(), c.kept[i].size());
            EXPECT_TRUE(kept[i] == c.kept[i]);
        }
    }
}

// Everything that is waiting when the search polls is read at that poll, so
// a stop among it acts at the first poll.
TEST(CheckInput, EverythingWaitingActsAtTheFirstPoll) {
    for (const complete_input_case& c : complete_input_cases()) {
        SCOPED_TRACE(c.name);
        input_pipe in;
        search_running();
        in.send(c.text);
        if (c.close_input) in.close_write();
        EXPECT_EQ(polls_until_stop(1), 1);
    }
}

TEST(CheckInput, PollStopsOnceTheDeadlineLessTheMarginHasPassed) {
    input_pipe in;
    search_running();
    ctx->exit_search = 0;
    ctx->pondering = 0;
    ctx->completed_depths = 1;
    ctx->allotment = 3600000;
    ctx->deadline = now_ms() + 3600000;
    EXPECT_FALSE(poll_says_stop(ctx, 20));
    ctx->deadline = now_ms() + 5;
    EXPECT_TRUE(poll_says_stop(ctx, 20));
    // a short allotment keeps most of its time: the margin is at most a
    // quarter of it ("movetime 20" stops 5 ms before its end, not 20)
    ctx->allotment = 20;
    ctx->deadline = now_ms() + 12;
    EXPECT_FALSE(poll_says_stop(ctx, 20));
    ctx->deadline = now_ms() + 3;
    EXPECT_TRUE(poll_says_stop(ctx, 20));
    ctx->allotment = 3600000;
    // the first iteration finishes whatever the clock says
    ctx->completed_depths = 0;
    EXPECT_FALSE(poll_says_stop(ctx, 20));
    ctx->completed_depths = 1;
    // while pondering neither the deadline nor a node limit counts
    ctx->pondering = 1;
    EXPECT_FALSE(poll_says_stop(ctx, 20));
    ctx->node_limit = 1;
    ctx->nodes = 1000;
    EXPECT_FALSE(poll_says_stop(ctx, 20));
    ctx->pondering = 0;
    ctx->deadline = now_ms() + 3600000;
    EXPECT_TRUE(poll_says_stop(ctx, 20)) << "the node limit counts once the ponder search is hit";
    ctx->node_limit = 0;
    ctx->pondering = 1;
    in.send("stop\n");
    EXPECT_TRUE(poll_says_stop(ctx, 20));
}

TEST(CheckInput, PonderhitActsOnlyOnAPonderingSearch) {
    input_pipe in;
    search_running();
    ctx->pondering = 0;
    const uint64_t deadline = ctx->deadline;
    in.send("ponderhit\n");
    EXPECT_EQ(check_input(ctx), 0);
    EXPECT_EQ(ctx->deadline, deadline);
    EXPECT_EQ(ctx->poll_countdown, COUNTDOWN);
    EXPECT_TRUE(lines_left(in).empty());
}

TEST(CheckInput, APollStopsAtTheNodeLimit) {
    input_pipe in;
    search_running();
    ctx->pondering = 0;
    ctx->completed_depths = 1;
    ctx->exit_search = 0;
    ctx->node_limit = 5000;
    ctx->nodes = 4999;
    EXPECT_FALSE(poll_says_stop(ctx, 20));
    ctx->nodes = 5000;
    EXPECT_TRUE(poll_says_stop(ctx, 20));
    ctx->node_limit = 0;
    EXPECT_FALSE(poll_says_stop(ctx, 20));
}

// ---------------------------------------------------- go under the poll

bool is_legal(const char* fen, const std::string& move) {
    position p = setup(fen);
    const std::vector<std::string> legal = legal_texts(&p);
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

TEST(GoUnderPoll, StopWrittenBeforeAnInfiniteSearchEndsItAndKeepsEarlierLines) {
    input_pipe in;
    in.send("position startpos\nucinewgame\nstop\n");
    position p = setup(START_FEN);
    const go_output out = run_go(&p, "go infinite");
    EXPECT_TRUE(is_legal(START_FEN, out.bestmove)) << out.bestmove;
    EXPECT_EQ(out.bestmove_lines, 1);
    EXPECT_EQ(p.stack_ply, 0);
    EXPECT_EQ(lines_left(in), (std::vector<std::string>{"position startpos", "ucinewgame"}));
}

TEST(GoUnderPoll, IsreadyIsAnsweredDuringTheSearchWhichGoesOn) {
    input_pipe in;
    in.send("isready\n");
    position p = setup(START_FEN);
    // more than 256 nodes: the search polls before it ends
    const go_output out = run_go(&p, "go depth 4");
    EXPECT_EQ(out.info.size(), 4u);
    const auto ready = std::find(out.lines.begin(), out.lines.end(), "readyok");
    const auto best = std::find_if(out.lines.begin(), out.lines.end(),
                                   [](const std::string& l) { return l.rfind("bestmove ", 0) == 0; });
    ASSERT_NE(ready, out.lines.end());
    EXPECT_LT(ready, best);
    EXPECT_EQ(std::count(out.lines.begin(), out.lines.end(), "readyok"), 1);
    EXPECT_TRUE(lines_left(in).empty());
}

TEST(GoUnderPoll, QuitEndsTheSearchWithAnAnswer) {
    input_pipe in;
    in.send("quit\n");
    position p = setup(START_FEN);
    const go_output out = run_go(&p, "go depth 6");
    EXPECT_LT(out.info.size(), 6u);
    EXPECT_TRUE(is_legal(START_FEN, out.bestmove)) << out.bestmove;
    EXPECT_EQ(ctx->quit_requested, 1);
    EXPECT_TRUE(lines_left(in).empty());
}

TEST(GoUnderPoll, PonderSearchAtItsDepthAnswersAfterAPonderhitAlreadyWaiting) {
    input_pipe in;
    in.send("ponderhit\n");
    position p = setup(START_FEN);
    const go_output out = run_go(&p, "go depth 2 ponder");
    EXPECT_EQ(out.info.size(), 2u);
    EXPECT_TRUE(is_legal(START_FEN, out.bestmove)) << out.bestmove;
    EXPECT_EQ(ctx->pondering, 0);
}

// The single-threaded engine waiting for a line that a child process writes
// later: the search cannot answer before the line was written, however fast
// it is, so the time it took has a firm lower bound.
struct waiting_case {
    const char* name;
    const char* line;
    std::vector<std::pair<int, std::string>> gui;  // what the GUI writes, and when
    size_t info_lines;                             // 0: any number
    bool moved;                                    // the answer is played on the position
};

constexpr int FIRST_WRITE_MS = 300;
// Written long after the expected end; only a search that misses the line
// it waits for sees it.
constexpr int SAFETY_STOP_MS = 60000;

const std::vector<waiting_case>& waiting_cases() {
    static const std::vector<waiting_case> cases = {
        {"ponder_at_its_depth_waits_for_ponderhit", "go depth 2 ponder", {{FIRST_WRITE_MS, "ponderhit\n"}}, 2, true},
        {"ponder_at_its_depth_waits_for_stop", "go depth 2 ponder", {{FIRST_WRITE_MS, "stop\n"}}, 2, true},
        {"infinite_waits_for_stop", "go infinite", {{FIRST_WRITE_MS, "stop\n"}}, 0, false},
        // 100 ms on the clock allot 3 ms, which count only after a ponderhit
        {"ponder_ignores_the_deadline", "go ponder wtime 100 btime 100", {{FIRST_WRITE_MS, "stop\n"}}, 0, true},
        // after the ponderhit the search has its 70 ms and stops by itself
        {"ponderhit_starts_the_clock",
         "go ponder wtime 3000 btime 3000",
         {{FIRST_WRITE_MS, "ponderhit\n"}, {SAFETY_STOP_MS, "stop\n"}},
         0,
         true},
    };
    return cases;
}

void PrintTo(const waiting_case& c, std::ostream* os) { *os << c.name; }

class GoWaits : public testing::TestWithParam<waiting_case> {};

TEST_P(GoWaits, UntilTheGuiSaysSo) {
    const waiting_case& c = GetParam();
    input_pipe in;
    position p = setup(START_FEN);
    const uint64_t start = now_ms();
    go_output out;
    {
        delayed_writer gui(in.write_end(), c.gui);
        out = run_go(&p, c.line);
    }
    const uint64_t took = now_ms() - start;
    EXPECT_GE(took, static_cast<uint64_t>(FIRST_WRITE_MS));
    EXPECT_LT(took, static_cast<uint64_t>(FIRST_WRITE_MS + SAFETY_STOP_MS));
    if (c.info_lines != 0) {
        EXPECT_EQ(out.info.size(), c.info_lines);
    }
    EXPECT_FALSE(out.info.empty());
    EXPECT_TRUE(is_legal(START_FEN, out.bestmove)) << out.bestmove;
    EXPECT_EQ(out.bestmove_lines, 1);
    EXPECT_EQ(p.stack_ply, c.moved ? 1 : 0);
    EXPECT_EQ(ctx->pondering, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoWaits, testing::ValuesIn(waiting_cases()),
                         [](const testing::TestParamInfo<waiting_case>& i) { return std::string(i.param.name); });

}  // namespace

// The reader thread takes a "quit" during a search as a signal and reads
// nothing after it. When the search ends before its next look at the
// signals, the quit must still reach the command loop, or the loop would
// wait for a line that never comes. In a child process of its own, since
// the reader thread, once started, reads for the rest of the process.
TEST(ReaderThread, QuitAfterTheSearchsLastLookReachesTheCommandLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);  // a lost quit blocks next_line: fail instead of hanging
            int fds[2];
            if (pipe(fds) != 0) std::_Exit(2);
            io::use_input(fds[0]);
            io::start_reader();
            io::take_signals();  // the search's first look: from now on the reader acts on lines
            if (write(fds[1], "quit\n", 5) != 5) std::_Exit(3);
            const uint64_t start = now_ms();
            while (!io::stop_raised().load() && now_ms() - start < 10000) usleep(1000);
            if (!io::stop_raised().load()) std::_Exit(4);
            io::search_over();  // the search ends without looking again
            std::string line;
            std::_Exit(io::next_line(&line) && line == "quit" ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}
