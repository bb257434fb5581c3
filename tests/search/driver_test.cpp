// The go driver: the limits and time allotment read from a go line, the text
// of the info and bestmove lines, mates found at every depth, and the answers
// when there is no move or no completed depth.
#include "search/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "search/poll.h"
#include "search/classic/classic_state.h"
#include "search/classic/search.h"
#include "search/state.h"
#include "fingerprint.h"
#include "search_util.h"
#include "test_util.h"

using searchutil::ctx;

namespace {

using searchutil::go_output;
using searchutil::input_pipe;
using searchutil::legal_texts;
using searchutil::masked;
using searchutil::run_go;
using searchutil::score_of;
using testutil::move_text;
using testutil::setup;

constexpr int64_t NO_LIMIT = 99999999;

// ------------------------------------------------------------ the go line

struct go_line_case {
    std::string line;
    int color;
    int64_t calctime;
    int last_depth = 64;
    int first_depth = 1;
    bool analysis = false;
    bool infinite = false;
    bool ponder = false;
};

const std::vector<go_line_case>& go_line_cases() {
    static const std::vector<go_line_case> cases = {
        {"go", WHITE, 6000},
        {"go", BLACK, 6000},
        {"go wtime 900 btime 900", WHITE, 30},
        {"go wtime 900 btime 900", BLACK, 30},
        {"go wtime 800 btime 800 winc 20 binc 20", BLACK, 40},
        {"go wtime 9000 btime 800 winc 0 binc 20", BLACK, 40},
        {"go wtime 9000 btime 800 winc 0 binc 20", WHITE, 300},
        {"go btime 800 binc 20 wtime 9000", WHITE, 300},
        // only White's clock: Black's allotment stays the default
        {"go wtime 900", BLACK, 6000},
        {"go movetime 500", WHITE, 500},
        // a movetime beside the clocks wins over them
        {"go movetime 500 wtime 900", WHITE, 500},
        {"go movetime 500 wtime 900", BLACK, 500},
        // with the moves to the next time control, the clock less a reserve
        // is shared among them
        {"go wtime 10000 btime 10000 movestogo 1", WHITE, 9450},
        {"go wtime 10000 btime 10000 movestogo 10", BLACK, 945},
        {"go wtime 1000 btime 1000 movestogo 40", WHITE, 22},
        {"go wtime 60000 btime 60000 movestogo 2", WHITE, 29500},
        {"go wtime 60000 btime 60000 winc 500 movestogo 2", WHITE, 30000},
        {"go wtime 30 btime 30 movestogo 1", WHITE, 1},
        {"go wtime 900 btime 900 movestogo 0", WHITE, 30},
        {"go movetime 0", WHITE, 6000},
        {"go movetime abc", WHITE, 6000},
        {"go infinite", WHITE, NO_LIMIT, 64, 1, true, true},
        {"go depth 3", WHITE, NO_LIMIT, 3},
        {"go depth 3 wtime 900 btime 900", WHITE, 30, 3},
        {"go depth 100", WHITE, NO_LIMIT, 64},
        {"go depth 0", WHITE, 6000},
        {"go depth -3", WHITE, 6000},
        {"go mate 2", WHITE, NO_LIMIT, 64, 3, true},
        {"go mate 1", BLACK, NO_LIMIT, 64, 1, true},
        // a mate too far for the per-ply tables deepens from the first depth
        {"go mate 33", WHITE, NO_LIMIT, 64, 1, true},
        {"go mate 1000000000000", BLACK, NO_LIMIT, 64, 1, true},
        // the clock fields are words like the rest: any blanks between them,
        // and a plus sign, as the position and option readers take numbers
        {"go wtime  30000 btime  30000", WHITE, 1000},
        {"go\twtime\t30000 btime 30000", WHITE, 1000},
        {"go wtime +30000 btime +30000", BLACK, 1000},
        {"go btime 30000 wtime", WHITE, 1},
        // a node limit alone runs until the nodes are spent; beside a clock
        // the clock counts too
        {"go nodes 1000", WHITE, NO_LIMIT},
        {"go nodes 1000 wtime 900 btime 900", WHITE, 30},
        {"go nodes 1000 movetime 500", WHITE, 500},
        {"go ponder wtime 900 btime 900", WHITE, 30, 64, 1, false, false, true},
        {"go ponder", BLACK, 6000, 64, 1, false, false, true},
        {"go depth 2 ponder", WHITE, NO_LIMIT, 2, 1, false, false, true},
        // the allotment stays below half the clock and the clock less 50 ms,
        // and never drops below 1 ms
        {"go wtime 0 btime 0", WHITE, 1},
        {"go wtime -500 btime 900", WHITE, 1},
        {"go wtime 60 winc 1000", WHITE, 10},
        {"go wtime 200 winc 1000", WHITE, 100},
        {"go wtime 120 btime 120", BLACK, 4},
        // a non-digit ends the number
        {"go wtime 3000ms btime 3000", WHITE, 100},
        // words are compared whole
        {"go depthx 3", WHITE, 6000},
        {"go infinitely", WHITE, 6000},
        {"go Depth 3", WHITE, 6000},
        {"go " + std::string(200, 'x'), WHITE, 6000},
        {"go depth " + std::string(200, '9'), WHITE, NO_LIMIT, 64},
        {"go movetime " + std::string(197, '0') + "500", WHITE, 500},
    };
    return cases;
}

void PrintTo(const go_line_case& c, std::ostream* os) {
    *os << '"' << c.line.substr(0, 60) << "\" for " << (c.color == WHITE ? "White" : "Black");
}

class GoLine : public testing::TestWithParam<go_line_case> {};

TEST_P(GoLine, LimitsAndAllotment) {
    const go_line_case& c = GetParam();
    const go_limits g = read_go_line(c.line.c_str(), c.color);
    EXPECT_EQ(g.calctime, c.calctime);
    EXPECT_EQ(g.last_depth, c.last_depth);
    EXPECT_EQ(g.first_depth, c.first_depth);
    EXPECT_EQ(g.analysis, c.analysis);
    EXPECT_EQ(g.infinite, c.infinite);
    EXPECT_EQ(g.ponder, c.ponder);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoLine, testing::ValuesIn(go_line_cases()),
                         [](const testing::TestParamInfo<go_line_case>& i) {
                             std::string name = std::to_string(i.index) + "_";
                             for (char ch : i.param.line.substr(0, 40))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name + (i.param.color == WHITE ? "_w" : "_b");
                         });

TEST(GoLine, ClockFieldsKeepTheirSign) {
    const go_limits g = read_go_line("go wtime -500 btime 700 winc -20 binc 15", WHITE);
    EXPECT_EQ(g.w_time, -500);
    EXPECT_EQ(g.b_time, 700);
    EXPECT_EQ(g.w_inc, -20);
    EXPECT_EQ(g.b_inc, 15);
}

TEST(GoLine, MateCountsStayWithinTheTables) {
    for (int n = 1; n <= 40; ++n) {
        const std::string line = "go mate " + std::to_string(n);
        const go_limits g = read_go_line(line.c_str(), WHITE);
        EXPECT_GE(g.first_depth, 1) << line;
        EXPECT_LE(g.first_depth, g.last_depth) << line;
        EXPECT_EQ(g.mate, n) << line;
        EXPECT_TRUE(g.analysis) << line;
    }
}

TEST(GoLine, AllotmentStaysWithinTheClock) {
    for (int64_t clock = -200; clock <= 5000; clock += 7) {
        for (int64_t inc : {0, 1, 20, 1000, 100000}) {
            for (int color : {WHITE, BLACK}) {
                const std::string side = color == WHITE ? "w" : "b";
                const std::string line =
                    "go " + side + "time " + std::to_string(clock) + " " + side + "inc " + std::to_string(inc);
                const int64_t t = read_go_line(line.c_str(), color).calctime;
                EXPECT_GE(t, 1) << line;
                EXPECT_LE(t, std::max<int64_t>(1, clock / 2)) << line;
                EXPECT_LE(t, std::max<int64_t>(1, clock - 50)) << line;
            }
        }
    }
}

TEST(GoLine, HugeClocksSaturateInsteadOfOverflowing) {
    const go_limits g = read_go_line("go wtime 99999999999999999999999999 winc 99999999999999999999999999", WHITE);
    EXPECT_GT(g.w_time, 0);
    EXPECT_GT(g.calctime, 0);
}

// ------------------------------------------------- allotment seen by the search

TEST(GoDriver, PonderhitAllotmentIsSevenTenths) {
    struct {
        const char* line;
        int64_t calctime;
        uint64_t ponderhit_allotment;
    } const cases[] = {
        {"go wtime 900 btime 900", 30, 21},
        {"go movetime 500", 500, 350},
        {"go", 6000, 4200},
        {"go wtime 0 btime 0", 1, 0},
    };
    for (const auto& c : cases) {
        // no legal move: the driver answers at once
        position p = setup("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1");
        const go_output out = run_go(&p, c.line);
        EXPECT_EQ(ctx->allotment, c.calctime) << c.line;
        EXPECT_EQ(ctx->ponderhit_allotment, c.ponderhit_allotment) << c.line;
        EXPECT_EQ(out.bestmove, "(none)") << c.line;
    }
}

// The modern search's two limits on the clock: the soft one is the
// allotment every search gets, the hard one several times it within a
// share of the clock, never below the soft one; one move to go may use the
// whole clock less its reserve.
TEST(ClockLimits, SoftAndHard) {
    const struct {
        int64_t clock, inc;
        int movestogo;
        int64_t soft, hard;
    } cases[] = {
        {8000, 80, 0, 280, 1400},       // five soft limits
        {900, 0, 0, 30, 150},
        {2000, 500, 0, 550, 600},       // three tenths of the clock
        {200, 1000, 0, 100, 100},       // the clock's share below the soft limit
        {0, 0, 0, 1, 1},
        {-500, 0, 0, 1, 1},
        {10000, 0, 1, 9450, 9450},      // the clock less its reserve
        {60000, 0, 40, 1475, 4212},
        {60000, 0, 2, 29500, 44250},
        {1000000000000000, 1000000000000000, 0, 500000000000000, 500000000000000},
    };
    for (const auto& c : cases) {
        const clock_limits l = modern_clock_limits(c.clock, c.inc, c.movestogo);
        EXPECT_EQ(l.soft, c.soft) << c.clock << " " << c.inc << " " << c.movestogo;
        EXPECT_EQ(l.hard, c.hard) << c.clock << " " << c.inc << " " << c.movestogo;
    }
}

// A best move that just changed, or a falling score, asks for more time
// than a settled one; a best move with nearly all the root's nodes for less
// than a contested one; the limit never drops below 1 ms.
TEST(ClockLimits, SoftLimitFollowsTheSearch) {
    const int64_t soft = 1000;
    for (int stable = 0; stable < 6; ++stable) {
        EXPECT_GE(scaled_soft_limit(soft, stable, 0, -1), scaled_soft_limit(soft, stable + 1, 0, -1)) << stable;
        EXPECT_GT(scaled_soft_limit(soft, stable, 50, 0.5), scaled_soft_limit(soft, stable, 0, 0.5)) << stable;
        EXPECT_LT(scaled_soft_limit(soft, stable, 0, 0.95), scaled_soft_limit(soft, stable, 0, 0.4)) << stable;
    }
    EXPECT_GT(scaled_soft_limit(soft, 0, 0, -1), soft);
    EXPECT_LT(scaled_soft_limit(soft, 5, 0, 0.9), soft * 6 / 10);
    // a rising score or a fall beyond the table's end stays within bounds
    EXPECT_EQ(scaled_soft_limit(soft, 2, -500, -1), scaled_soft_limit(soft, 2, -1000, -1));
    EXPECT_EQ(scaled_soft_limit(soft, 2, 500, -1), scaled_soft_limit(soft, 2, 5000, -1));
    EXPECT_EQ(scaled_soft_limit(0, 0, 0, -1), 1);
}

// What the search is given: Modern on the clock gets the hard limit as its
// deadline and the soft one beside it, both less the Move Overhead; a fixed
// movetime, the strength limit and every Classic search keep the one
// allotment and no soft limit.
TEST(GoDriver, ModernOnTheClockHasASoftLimit) {
    struct {
        search_kind search;
        const char* line;
        int overhead;
        bool limited;
        int64_t allotment, soft;
    } const cases[] = {
        {search_kind::modern, "go wtime 8000 btime 8000 winc 80 binc 80", 0, false, 1400, 280},
        {search_kind::modern, "go wtime 8000 btime 8000 winc 80 binc 80", 30, false, 1370, 250},
        {search_kind::modern, "go wtime 8000 btime 8000 winc 80 binc 80", 0, true, 280, 0},
        {search_kind::modern, "go wtime 1000 btime 60000 movestogo 40", 0, false, 4212, 1475},
        {search_kind::modern, "go wtime 8000 btime 8000 movetime 500", 0, false, 500, 0},
        {search_kind::modern, "go movetime 500", 20, false, 480, 0},
        {search_kind::modern, "go depth 3", 0, false, NO_LIMIT, 0},
        {search_kind::classic, "go wtime 8000 btime 8000 winc 80 binc 80", 0, false, 280, 0},
        {search_kind::classic, "go wtime 8000 btime 8000 winc 80 binc 80", 30, false, 250, 0},
    };
    for (const auto& c : cases) {
        searchutil::test_settings.search = c.search;
        searchutil::test_settings.move_overhead = c.overhead;
        searchutil::test_settings.limit_strength = c.limited;
        // no legal move: the driver answers at once
        position p = setup("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1");
        const go_output out = run_go(&p, c.line);
        EXPECT_EQ(ctx->allotment, c.allotment) << c.line << " overhead " << c.overhead;
        EXPECT_EQ(ctx->soft_allotment, c.soft) << c.line << " overhead " << c.overhead;
        EXPECT_EQ(out.bestmove, "(none)") << c.line;
    }
    searchutil::test_settings.search = search_kind::classic;
    searchutil::test_settings.move_overhead = 0;
    searchutil::test_settings.limit_strength = false;
}

// ------------------------------------------------------------ score text

std::string score_text(int score) {
    FILE* f = std::tmpfile();
    if (f == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return "";
    }
    print_uci_score(f, score);
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int ch; (ch = std::fgetc(f)) != EOF;) s += static_cast<char>(ch);
    std::fclose(f);
    return s;
}

TEST(ScoreText, CentipawnsAndMates) {
    struct {
        int score;
        const char* text;
    } const cases[] = {
        {0, "score cp 0 "},
        {28, "score cp 28 "},
        {-135, "score cp -135 "},
        {MATE - 1, "score mate 1 "},
        {MATE - 3, "score mate 2 "},
        {MATE - 63, "score mate 32 "},
        // the edge of the mate scores and the table results below it print
        // on the table scale, short of any mate and within what GUIs hold
        {MATE_BOUND, "score cp 20000 "},
        {-MATE_BOUND, "score cp -20000 "},
        {TB_WIN - 1, "score cp 19999 "},
        {-TB_WIN + 7, "score cp -19993 "},
        // the side to move is mated after its move and the reply
        {2 - MATE, "score mate -1 "},
        {4 - MATE, "score mate -2 "},
    };
    for (const auto& c : cases) EXPECT_EQ(score_text(c.score), c.text) << c.score;
}

// ------------------------------------------------------- info and bestmove

TEST(GoDriver, StartPositionToDepthFive) {
    position p = setup(START_FEN);
    const go_output out = run_go(&p, "go depth 5");
    ASSERT_EQ(out.info.size(), static_cast<size_t>(fingerprint::DEPTHS));
    for (int d = 1; d <= fingerprint::DEPTHS; ++d) EXPECT_EQ(masked(out.info[d - 1]), fingerprint::info_line(d, "*", "*"));
    EXPECT_EQ(out.bestmove, "e2e4");
    EXPECT_EQ(out.bestmove_lines, 1);
    EXPECT_EQ(out.lines.back(), "bestmove e2e4");
}

TEST(GoDriver, DepthThreeReportsEachDepthAndPlaysTheMove) {
    for (const char* fen : {START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        position p = setup(fen);
        const std::vector<std::string> legal = legal_texts(&p);
        const go_output out = run_go(&p, "go depth 3");
        ASSERT_EQ(out.info.size(), 3u);
        for (int d = 1; d <= 3; ++d) EXPECT_EQ(searchutil::field(out.info[d - 1], "depth"), std::to_string(d));
        // the line starts with the answer
        EXPECT_EQ(searchutil::field(out.info[2] + " ", "pv"), out.bestmove);
        EXPECT_NE(std::find(legal.begin(), legal.end(), out.bestmove), legal.end()) << out.bestmove;
        // the move is played on the game position
        position q = setup(fen);
        domove(searchutil::move_by_text(&q, out.bestmove), &q);
        EXPECT_EQ(p.stack_ply, 1);
        EXPECT_EQ(testutil::fen_of(&p), testutil::fen_of(&q));
        EXPECT_EQ(p.hash_key, q.hash_key);
    }
}

TEST(GoDriver, PromotionsAreWrittenWithTheirLetter) {
    struct {
        const char* fen;
        const char* move;
    } const cases[] = {
        // taking the rook with the promotion wins at once
        {"3r4/4P3/8/8/8/8/k7/7K w - - 0 1", "e7d8q"},
        {"7k/8/8/8/8/8/4p3/K2R4 b - - 0 1", "e2d1q"},
    };
    for (const auto& c : cases) {
        position p = setup(c.fen);
        const go_output out = run_go(&p, "go depth 1");
        ASSERT_EQ(out.info.size(), 1u);
        const std::string& line = out.info[0];
        EXPECT_EQ(searchutil::field(line, "pv"), c.move);
        EXPECT_EQ(line.back(), ' ');
        EXPECT_EQ(out.bestmove, c.move);
    }
}

// ----------------------------------------------------------- mates by depth

struct mate_case {
    const char* name;
    const char* fen;
    int first_depth;  // the shallowest depth that sees the mate
    const char* score;
    std::vector<std::string> answers;  // the moves that keep the mate
};

const std::vector<mate_case>& mate_cases() {
    static const std::vector<mate_case> cases = {
        {"back_rank_mate_in_1", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, "mate 1", {"d1d8"}},
        {"ladder_mate_in_2", "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 3, "mate 2", {"a2a7", "b1b7"}},
        // every Black move lets the rook mate on the eighth rank
        {"mated_in_1", "k7/8/1K6/8/8/6p1/8/7R b - - 0 1", 2, "mate -1", {"a8b8", "g3g2"}},
    };
    return cases;
}

void PrintTo(const mate_case& c, std::ostream* os) { *os << c.name; }

class MateByDepth : public testing::TestWithParam<mate_case> {};

TEST_P(MateByDepth, FoundAtEveryDepthUpToSix) {
    const mate_case& c = GetParam();
    for (int depth = c.first_depth; depth <= 6; ++depth) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        position p = setup(c.fen);
        const go_output out = run_go(&p, "go depth " + std::to_string(depth));
        ASSERT_EQ(out.info.size(), static_cast<size_t>(depth));
        EXPECT_EQ(score_of(out.info.back()), c.score) << out.info.back();
        EXPECT_NE(std::find(c.answers.begin(), c.answers.end(), out.bestmove), c.answers.end()) << out.bestmove;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MateByDepth, testing::ValuesIn(mate_cases()),
                         [](const testing::TestParamInfo<mate_case>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ fallbacks

TEST(GoDriver, NoLegalMoveAnswersNoneAndLeavesThePosition) {
    for (const char* fen : {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "k7/8/1Q6/8/8/8/8/7K b - - 0 1"}) {
        for (const char* line : {"go depth 3", "go", "go wtime 900 btime 900", "go mate 2", "go infinite"}) {
            SCOPED_TRACE(std::string(fen) + " / " + line);
            input_pipe in;
            // an infinite search answers only after "stop"
            in.send("stop\n");
            position p = setup(fen);
            const std::string before = testutil::fen_of(&p);
            const go_output out = run_go(&p, line);
            EXPECT_TRUE(out.info.empty());
            EXPECT_EQ(out.bestmove, "(none)");
            EXPECT_EQ(out.bestmove_lines, 1);
            EXPECT_EQ(testutil::fen_of(&p), before);
            EXPECT_EQ(p.stack_ply, 0);
        }
    }
}

// The first generated move of a position.
std::string first_move(const char* fen) {
    position p = setup(fen);
    return legal_texts(&p).front();
}

constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST(GoDriver, FirstDepthCutShortAnswersTheFirstLegalMove) {
    struct {
        const char* name;
        const char* line;
        bool input_ends;
        int plays;  // moves played on the game position
    } const cases[] = {
        {"end_of_input", "go depth 5", true, 1},
        {"end_of_input_in_analysis", "go infinite", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        input_pipe in;
        if (c.input_ends) in.close_write();
        position p = setup(KIWIPETE);
        // the very first quiescence node polls
        classic_of(ctx).qs_poll_countdown = 0;
        const go_output out = run_go(&p, c.line);
        EXPECT_TRUE(out.info.empty());
        EXPECT_EQ(out.bestmove, first_move(KIWIPETE));
        EXPECT_EQ(out.bestmove_lines, 1);
        EXPECT_EQ(p.stack_ply, c.plays);
    }
}

TEST(GoDriver, TheShortestClockStillGetsASearchedMove) {
    for (const char* line : {"go movetime 1", "go wtime 5 btime 5", "go wtime 0 btime 0"}) {
        SCOPED_TRACE(line);
        input_pipe in;
        position p = setup(KIWIPETE);
        classic_of(ctx).qs_poll_countdown = 0;
        const go_output out = run_go(&p, line);
        ASSERT_FALSE(out.info.empty());
        EXPECT_EQ(out.info[0].rfind("info depth 1 ", 0), 0u) << out.info[0];
        EXPECT_NE(out.info[0].find(" score cp "), std::string::npos);
        EXPECT_EQ(out.bestmove, searchutil::field(out.info.back(), "pv"));
        EXPECT_EQ(p.stack_ply, 1);
    }
}

// A mate count beyond what the per-ply tables can prove still searches, and
// a nearer mate found on the way answers it.
TEST(GoDriver, FarMateCountFindsTheNearerMate) {
    for (const char* line : {"go mate 33", "go mate 40", "go mate 99999"}) {
        SCOPED_TRACE(line);
        position p = setup("7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
        const go_output out = run_go(&p, line);
        ASSERT_FALSE(out.info.empty());
        EXPECT_EQ(searchutil::score_of(out.info.back()), "mate 2");
        EXPECT_EQ(out.bestmove, searchutil::field(out.info.back(), "pv"));
        EXPECT_EQ(p.stack_ply, 0);
    }
}

TEST(GoDriver, AnalysisLeavesThePositionAlone) {
    struct {
        const char* fen;
        const char* line;
        const char* score;  // of every completed depth, "" for any
    } const cases[] = {
        {START_FEN, "go infinite", ""},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 1", "mate 1"},
        {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", "go mate 2", "mate 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        input_pipe in;
        in.send("stop\n");
        position p = setup(c.fen);
        const std::string before = testutil::fen_of(&p);
        const uint64_t key = p.hash_key;
        const std::vector<std::string> legal = legal_texts(&p);
        classic_of(ctx).qs_poll_countdown = 1024;
        const go_output out = run_go(&p, c.line);
        EXPECT_NE(std::find(legal.begin(), legal.end(), out.bestmove), legal.end()) << out.bestmove;
        for (const std::string& l : out.info)
            if (*c.score != '\0') {
                EXPECT_EQ(score_of(l), c.score) << l;
            }
        EXPECT_EQ(testutil::fen_of(&p), before);
        EXPECT_EQ(p.hash_key, key);
        EXPECT_EQ(p.stack_ply, 0);
    }
}

}  // namespace
