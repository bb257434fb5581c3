// Perft: the legal move generator and make/unmake against published leaf
// counts (standard chess and Chess960), the console's counting routines
// against the exact count, and colour symmetry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "position/tables.h"
#include "test_util.h"
#include "tests/oracle.h"

namespace {

using testutil::flip_fen;
using testutil::setup;

// A position and its leaf counts: counts[d - 1] is the count at depth d.
struct perft_case {
    const char* name;
    const char* fen;
    std::vector<uint64_t> counts;
};

// Printed by gtest when a case fails.
void PrintTo(const perft_case& c, std::ostream* os) { *os << c.name << " (" << c.fen << ")"; }

// The deepest depth to check: every listed one, except that a count above ten
// million is left out under the sanitizers, which run many times slower.
int deepest(const perft_case& c) {
    int d = static_cast<int>(c.counts.size());
    if (under_sanitizers() && d > 1 && c.counts[d - 1] > 10000000) --d;
    return d;
}

// The perft tables of standard chess: the usual test positions, then small
// positions built around single rules (en passant that exposes the king,
// castling that gives check, promotions into and out of check, stalemate).
const std::vector<perft_case> standard_cases = {
    {"start", START_FEN,
     {20, 400, 8902, 197281, 4865609, 119060324}},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     {48, 2039, 97862, 4085603, 193690690}},
    {"rook_endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
     {14, 191, 2812, 43238, 674624, 11030083, 178633661}},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     {6, 264, 9467, 422333, 15833292, 706045033}},
    {"promotions_mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
     {6, 264, 9467, 422333, 15833292, 706045033}},
    {"underpromotion_check", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
     {44, 1486, 62379, 2103487, 89941194}},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     {46, 2079, 89890, 3894594, 164075551}},
    {"ep_exposes_king_rank", "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", {18, 92, 1670, 10138, 185429, 1134888}},
    {"ep_exposes_king_diagonal", "8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", {13, 102, 1266, 10276, 135655, 1015133}},
    {"ep_gives_check", "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", {15, 126, 1928, 13931, 206379, 1440467}},
    {"short_castle_check", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", {15, 66, 1198, 6399, 120330, 661072}},
    {"long_castle_check", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", {16, 71, 1286, 7418, 141077, 803711}},
    {"castling_rights", "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", {26, 1141, 27826, 1274206}},
    {"castling_prevented", "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", {44, 1494, 50509, 1720476}},
    {"promote_out_of_check", "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", {11, 133, 1442, 19174, 266199, 3821001}},
    {"discovered_check", "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", {29, 165, 5160, 31961, 1004658}},
    {"promote_to_check", "4k3/1P6/8/8/8/8/K7/8 w - - 0 1", {9, 40, 472, 2661, 38983, 217342}},
    {"underpromote_to_check", "8/P1k5/K7/8/8/8/8/8 w - - 0 1", {6, 27, 273, 1329, 18135, 92683}},
    {"self_stalemate", "K1k5/8/P7/8/8/8/8/8 w - - 0 1", {2, 6, 13, 63, 382, 2217}},
    {"stalemate_and_mate", "8/k1P5/8/1K6/8/8/8/8 w - - 0 1", {10, 25, 268, 926, 10857, 43261, 567584}},
    {"double_check", "8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", {37, 183, 6559, 23527}},
    {"stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {0, 0, 0}},
    {"mated", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", {0, 0, 0}},
};

// Chess960 positions in Shredder-FEN, counts confirmed with Stockfish in its
// Chess960 mode: common test positions, the standard arrays under Chess960
// rules, and castlings where king or rook already stands on its destination,
// where king and rook swap squares, and where the castling rook itself shields
// the king from an enemy rook.
const std::vector<perft_case> chess960_cases = {
    {"bqnb1rkr", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
     {21, 528, 12189, 326672, 8146062, 227689589}},
    {"2nnrbkr", "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
     {21, 807, 18002, 667366, 16253601}},
    {"b1q1rrkb", "b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9",
     {20, 479, 10471, 273318, 6417013, 177654692}},
    {"qbbnnrkr", "qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9",
     {22, 593, 13440, 382958, 9183776, 274103539}},
    {"1nbbnrkr", "1nbbnrkr/p1p1ppp1/3p4/1p3P1p/3Pq2P/8/PPP1P1P1/QNBBNRKR w HFhf - 0 9",
     {28, 1120, 31058, 1171749, 34030312}},
    {"standard_array", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
     {20, 400, 8902, 197281, 4865609}},
    {"kiwipete_960", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w HAha - 0 1",
     {48, 2039, 97862, 4085603, 193690690}},
    {"rook_shields_king", "4k3/8/8/8/8/8/8/rR3K2 w B - 0 1", {9, 102, 1501, 22885, 375633, 6078255}},
    {"king_on_destination", "4k3/8/8/8/8/8/8/6KR w H - 0 1", {12, 53, 948, 5571, 102638, 583228}},
    {"rook_on_destination", "4k3/8/8/8/8/8/8/4KR2 w F - 0 1", {14, 47, 781, 4432, 82020, 459256}},
    {"king_rook_swap_long", "4k3/8/8/8/8/8/8/2RK4 w C - 0 1", {14, 63, 1110, 6173, 115433, 659052}},
    {"king_rook_swap_short", "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1",
     {24, 576, 13542, 318338, 7385158}},
    {"black_king_b8", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 b EAea - 0 1",
     {24, 576, 13446, 313835, 7201079, 165187166}},
};

// Turns a gtest parameter into its test name.
std::string case_name(const testing::TestParamInfo<perft_case>& info) { return info.param.name; }

class PerftStandardTest : public testing::TestWithParam<perft_case> {};

class PerftChess960Test : public testing::TestWithParam<perft_case> {
protected:
    void SetUp() override { testutil::chess960_rules = 1; }
    void TearDown() override { testutil::chess960_rules = 0; }
};

// Checks perft_leaves at every depth up to the case's deepest; the position
// must come back unchanged.
void expect_counts(const perft_case& c) {
    position p = setup(c.fen);
    const position before = p;
    for (int d = 1; d <= deepest(c); ++d)
        EXPECT_EQ(perft_leaves(&p, d), c.counts[d - 1]) << c.fen << " depth " << d;
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << "position changed by perft: " << c.fen;
}

}  // namespace

TEST_P(PerftStandardTest, PublishedCounts) { expect_counts(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Perft, PerftStandardTest, testing::ValuesIn(standard_cases), case_name);

TEST_P(PerftChess960Test, ReferenceCounts) { expect_counts(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Perft, PerftChess960Test, testing::ValuesIn(chess960_cases), case_name);

// The flipped position has the same counts as the original, up to twenty
// million leaves: White and Black go through separate code paths.
TEST(PerftSymmetryTest, FlippedPositionsCountTheSame) {
    for (const perft_case& c : standard_cases) {
        const std::string flipped = flip_fen(c.fen);
        SCOPED_TRACE(std::string(c.name) + ": " + flipped);
        position p = setup(flipped);
        for (int d = 1; d <= deepest(c) && c.counts[d - 1] <= 20000000; ++d)
            EXPECT_EQ(perft_leaves(&p, d), c.counts[d - 1]) << "depth " << d;
    }
}

// Flipping twice gives the FEN back, and the flip mirrors every field.
TEST(PerftSymmetryTest, FlipMirrorsEveryField) {
    EXPECT_EQ(flip_fen("8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1"), "8/5k2/8/2Pp4/2B5/1K6/8/8 w - d6 0 1");
    EXPECT_EQ(flip_fen("r3k2r/8/3Q4/8/8/5q2/8/R3K3 b Qkq - 3 9"), "r3k3/8/5Q2/8/8/3q4/8/R3K2R w KQq - 3 9");
    for (const perft_case& c : standard_cases) EXPECT_EQ(flip_fen(flip_fen(c.fen)), c.fen);
}

namespace {

// Positions and depths for the console's counting routines.
struct console_case {
    const char* fen;
    int depth;
    uint64_t leaves;
};

const console_case console_cases[] = {
    {START_FEN, 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812},
    {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 3, 0},
};

}  // namespace

// The difference of the two runs of bench is the exact count one ply below
// its depth, and upper is the total over all plies.
TEST(PerftConsoleTest, BenchDifferenceIsTheLeafCount) {
    for (const console_case& c : console_cases) {
        SCOPED_TRACE(c.fen);
        position p = setup(c.fen);
        const position before = p;
        ASSERT_EQ(perft_leaves(&p, c.depth), c.leaves);
        uint64_t total = 0;
        for (int d = 1; d <= c.depth; ++d) total += perft_leaves(&p, d);

        perft_counts counts;
        const int moves = bench(&p, c.depth - 1, &counts);
        EXPECT_EQ(static_cast<uint64_t>(moves), perft_leaves(&p, 1));
        EXPECT_EQ(counts.upper - counts.lower, c.leaves);
        EXPECT_EQ(counts.upper, total);
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    }
}

// The splits one ply apart, as the console's "divide" takes them: each move's
// count is its total over the plies below it, the difference of the two is
// its exact share of the count depth plies deep, and the shares add up to the
// leaf count. The position is left as it was.
TEST(PerftConsoleTest, DividePairSplitsTheLeafCount) {
    for (const console_case& c : console_cases) {
        for (const int depth : {3, c.depth}) {
            SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(depth));
            position p = setup(c.fen);
            const position before = p;
            const std::vector<split_entry> split = engine_split(&p, depth);

            move_entry deeper_moves[MAX_MOVES], shallower_moves[MAX_MOVES];
            uint64_t deeper[MAX_MOVES], shallower[MAX_MOVES];
            const int n2 = divide(&p, depth - 1, deeper_moves, deeper);
            const int n3 = divide(&p, depth - 2, shallower_moves, shallower);

            ASSERT_EQ(n2, static_cast<int>(split.size()));
            ASSERT_EQ(n3, n2);
            uint64_t sum = 0;
            for (int i = 0; i < n2; ++i) {
                EXPECT_EQ(testutil::move_text(deeper_moves[i].from, deeper_moves[i].to, deeper_moves[i].type),
                          split[i].first);
                EXPECT_EQ(testutil::fields_of(shallower_moves[i]), testutil::fields_of(deeper_moves[i]));
                domove(deeper_moves[i], &p);
                uint64_t below = 0;
                for (int d = 1; d < depth; ++d) below += perft_leaves(&p, d);
                undomove(&p);
                EXPECT_EQ(deeper[i], below) << split[i].first;
                EXPECT_EQ(deeper[i] - shallower[i], split[i].second) << split[i].first;
                sum += deeper[i] - shallower[i];
            }
            EXPECT_EQ(sum, perft_leaves(&p, depth));
            EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
        }
    }
}
