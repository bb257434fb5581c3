// The search's own rules: the draw test, mate and stalemate at the root and
// below it, the move ordering with its killer tables, and the quiescence
// search.
#include "search/classic/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "board/captures.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "search/classic/classic_state.h"
#include "search/classic/sort.h"
#include "search/state.h"
#include "search/classic/draw.h"
#include "search_util.h"
#include "test_util.h"

using searchutil::ctx;

namespace {

using searchutil::ready_to_search;
using testutil::move_text;
using testutil::setup;

const auto move_of = searchutil::move_by_text;

// ---------------------------------------------------------------- draw test

struct draw_case {
    const char* name;
    const char* fen;
    std::vector<std::string> moves;  // played from the FEN position
    int search_ply;                  // distance from the root when the test runs
    int drawn;
};

// A rook and two kings: the rook's a1-a2-a1 (or a1-a2-a3-a1) and the black
// king's walk bring back the set-up position after four or six half-moves.
constexpr const char* ROOK_ENDING = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
constexpr const char* ROOK_ENDING_F20 = "4k3/8/8/8/8/8/8/R3K3 w - - 20 40";

const draw_case draw_cases[] = {
    {"fifty_101", "4k3/8/8/8/8/8/8/R3K3 w - - 101 80", {}, 0, 1},
    {"fifty_100", "4k3/8/8/8/8/8/8/R3K3 w - - 100 80", {}, 0, 0},
    {"fifty_100_deep_in_the_tree", "4k3/8/8/8/8/8/8/R3K3 w - - 100 80", {}, 9, 0},
    // four reversible half-moves at the root: k = 4 looks nowhere
    {"repeat_4_back_k_is_4", ROOK_ENDING, {"a1a2", "e8d8", "a2a1", "d8e8"}, 0, 0},
    {"repeat_4_back_k_is_5", ROOK_ENDING, {"a1a2", "e8d8", "a2a1", "d8e8"}, 1, 1},
    // six back needs t = 6 < k
    {"repeat_6_back_k_is_6", ROOK_ENDING, {"a1a2", "e8d8", "a2a3", "d8d7", "a3a1", "d7e8"}, 0, 0},
    {"repeat_6_back_k_is_7", ROOK_ENDING, {"a1a2", "e8d8", "a2a3", "d8d7", "a3a1", "d7e8"}, 1, 1},
    // the fifty count of the set-up reaches back to the set-up position itself
    {"repeat_of_the_setup_with_fifty_20", ROOK_ENDING_F20, {"a1a2", "e8d8", "a2a1", "d8e8"}, 0, 1},
    {"no_repetition", ROOK_ENDING_F20, {"a1a2", "e8d8", "a2a3", "d8e8"}, 3, 0},
    // the last move repeats a position two half-moves back with the other
    // side to move; only same-side positions count
    {"two_back_other_side", ROOK_ENDING_F20, {"a1a2", "e8d8", "a2a1"}, 5, 0},
};

void PrintTo(const draw_case& c, std::ostream* os) { *os << c.name; }

class CheckDraw : public testing::TestWithParam<draw_case> {};

TEST_P(CheckDraw, FiftyMovesAndRepetitions) {
    const draw_case& c = GetParam();
    position p = setup(c.fen);
    for (const std::string& m : c.moves) domove(move_of(&p, m), &p);
    p.ply = c.search_ply;
    EXPECT_EQ(check_draw(&p), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckDraw, testing::ValuesIn(draw_cases),
                         [](const testing::TestParamInfo<draw_case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------- mate and the root

// Black to move is mated: Qb7 guarded by the king on b6.
constexpr const char* BLACK_MATED = "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1";
// Black to move has no move and is not in check.
constexpr const char* BLACK_STALEMATED = "k7/8/1Q6/8/8/8/8/7K b - - 0 1";
// White mates with Rd8.
constexpr const char* BACK_RANK_MATE_IN_1 = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
// White mates in two: Ra7 (or Rb7), Kg8, then the other rook to the eighth.
constexpr const char* LADDER_MATE_IN_2 = "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1";

int root_of(position* p, int depth) {
    clear_killers(ctx);
    ready_to_search(p, depth);
    ctx->nodes = 0;
    return root(ctx, p, -MATE, MATE, depth);
}

TEST(Root, MatedAndStalematedPositionsScoreAtOnceWithoutALine) {
    struct {
        const char* fen;
        int score;
    } const cases[] = {{BLACK_MATED, -MATE}, {BLACK_STALEMATED, 0}};
    for (const auto& c : cases) {
        for (int depth : {1, 3}) {
            SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(depth));
            position p = setup(c.fen);
            ctx->pv_length[0] = 7;
            EXPECT_EQ(root_of(&p, depth), c.score);
            EXPECT_EQ(ctx->pv_length[0], 0);
            EXPECT_EQ(ctx->nodes, 0u);
        }
    }
}

TEST(Root, MateDeliveredInTheTreeScoresByItsDistance) {
    struct {
        const char* fen;
        int depth;
        int score;
        const char* first;  // the mating line's first move, "" when several mate
    } const cases[] = {
        {BACK_RANK_MATE_IN_1, 1, MATE - 1, "d1d8"}, {BACK_RANK_MATE_IN_1, 2, MATE - 1, "d1d8"},
        {BACK_RANK_MATE_IN_1, 3, MATE - 1, "d1d8"}, {LADDER_MATE_IN_2, 3, MATE - 3, ""},
        {LADDER_MATE_IN_2, 4, MATE - 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        position p = setup(c.fen);
        const std::string before = testutil::fen_of(&p);
        EXPECT_EQ(root_of(&p, c.depth), c.score);
        ASSERT_GE(ctx->pv_length[0], 1);
        if (*c.first != '\0') {
            EXPECT_EQ(move_text(ctx->pv[0][0].from, ctx->pv[0][0].to, ctx->pv[0][0].type), c.first);
        }
        // a mate in n moves is a line of 2n - 1 plies
        EXPECT_EQ(ctx->pv_length[0], MATE - c.score);
        EXPECT_EQ(testutil::fen_of(&p), before);
    }
    // too shallow to see the mate in two
    for (int depth : {1, 2}) {
        position p = setup(LADDER_MATE_IN_2);
        const int s = root_of(&p, depth);
        EXPECT_LE(s, MATE_BOUND) << "depth " << depth;
    }
}

TEST(ScoreScale, MateMovesCountsMovesToMateAndToBeingMated) {
    struct {
        int score;
        int moves;
    } const cases[] = {
        {MATE - 1, 1}, {MATE - 3, 2}, {MATE - 5, 3}, {MATE - 63, 32}, {2 - MATE, 1}, {4 - MATE, 2}, {62 - MATE, 31},
    };
    for (const auto& c : cases) EXPECT_EQ(mate_moves(c.score), c.moves) << c.score;
}

// ------------------------------------------------------------ move ordering

// White: king g1, queen b3, pawn e4; Black: king g8, queen d5, pawn b7.
// exd5 is pawn takes queen, Qxb7 queen takes pawn, Qxd5 queen takes queen.
constexpr const char* CAPTURES = "6k1/1p6/8/3q4/4P3/1Q6/8/6K1 w - - 0 1";

// The rating rate_moves gives move `text` of the position at index k, with
// the killer tables as the test left them.
int rating(position* p, const std::string& text, int k) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(p, list);
    rate_moves(ctx, p, list, n, k);
    for (int i = 0; i < n; ++i)
        if (move_text(list[i].from, list[i].to, list[i].type) == text) return list[i].score;
    ADD_FAILURE() << "no move " << text;
    return 0;
}

// The rating with every killer table empty.
int base_rating(position* p, const std::string& text) {
    clear_killers(ctx);
    return rating(p, text, 10);
}

TEST(MoveOrdering, PawnTakesQueenComesFirstAndBeforeQueenTakesPawn) {
    position p = setup(CAPTURES);
    clear_killers(ctx);
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(&p, list);
    rate_moves(ctx, &p, list, n, 5);
    shellsort(list, n);
    // the search takes the list from its end
    EXPECT_EQ(move_text(list[n - 1].from, list[n - 1].to, list[n - 1].type), "e4d5");
    const int pxq = base_rating(&p, "e4d5"), qxp = base_rating(&p, "b3b7"), qxq = base_rating(&p, "b3d5");
    EXPECT_GT(pxq, qxq);
    EXPECT_GT(qxq, qxp);
    for (int i = 0; i < n; ++i)
        if (list[i].captured == 0) {
            EXPECT_GT(pxq, list[i].score) << move_text(list[i].from, list[i].to, 0);
        }
    for (int i = 1; i < n; ++i) EXPECT_LE(list[i - 1].score, list[i].score);
}

// A killer table entry: the table, its index (the remaining depth) and the
// move stored there.
struct killer_entry {
    move_entry* table;
    int index;
    const char* move = "g1h1";
};

// Stores the entries (with every other entry empty) and returns the rating
// of move `text` at remaining depth k.
int rating_with(position* p, const std::vector<killer_entry>& entries, const std::string& text, int k) {
    clear_killers(ctx);
    for (const killer_entry& e : entries) e.table[e.index] = move_of(p, e.move);
    const int r = rating(p, text, k);
    clear_killers(ctx);
    return r;
}

// How the rating with some killer entries compares with the rating of the
// same move with others (none: the base rating).
enum class compared { same, above };

struct killer_case {
    const char* name;
    const char* move;  // the rated move
    int k;             // remaining depth of the rating node
    std::vector<killer_entry> entries;
    compared relation;
    std::vector<killer_entry> other;
};

const std::vector<killer_case>& killer_cases() {
    classic_state& c = classic_of(ctx);
    static const std::vector<killer_case> cases = {
        {"killer_raises", "g1h1", 5, {{c.killer, 5}}, compared::above, {}},
        {"killer2_raises", "g1h1", 5, {{c.killer2, 5}}, compared::above, {}},
        {"killer_above_killer2", "g1h1", 5, {{c.killer, 5}}, compared::above, {{c.killer2, 5}}},
        {"killer_and_killer2_count_once", "g1h1", 5, {{c.killer, 5}, {c.killer2, 5}}, compared::same,
         {{c.killer, 5}}},
        {"mate_killer1_above_killer", "g1h1", 5, {{c.mate_killer1, 5}}, compared::above, {{c.killer, 5}}},
        {"mate_killer1_above_mate_killer2", "g1h1", 5, {{c.mate_killer1, 5}}, compared::above,
         {{c.mate_killer2, 5}}},
        {"mate_killer2_above_killer", "g1h1", 5, {{c.mate_killer2, 5}}, compared::above, {{c.killer, 5}}},
        {"killer_adds_to_mate_killer1", "g1h1", 5, {{c.killer, 5}, {c.mate_killer1, 5}}, compared::above,
         {{c.mate_killer1, 5}}},
        {"both_mate_killers_add_up", "g1h1", 5, {{c.killer2, 5}, {c.mate_killer1, 5}, {c.mate_killer2, 5}},
         compared::above, {{c.killer2, 5}, {c.mate_killer1, 5}}},
        {"other_depth_is_no_killer", "g1h1", 5, {{c.killer, 4}, {c.killer2, 6}, {c.mate_killer1, 9}},
         compared::same, {}},
        {"depth_2_ignores_depth_0", "g1h1", 2,
         {{c.killer, 0}, {c.killer2, 0}, {c.mate_killer1, 0}, {c.mate_killer2, 0}}, compared::same, {}},
        {"depth_3_older_killer_raises", "g1h1", 3, {{c.killer, 1}}, compared::above, {}},
        {"depth_3_older_killer_above_own_killer", "g1h1", 3, {{c.killer, 1}}, compared::above,
         {{c.killer, 3}}},
        {"depth_3_older_killer2_above_older_killer", "g1h1", 3, {{c.killer2, 1}}, compared::above,
         {{c.killer, 1}}},
        {"depth_3_older_mate_killer2_above_older_killer2", "g1h1", 3, {{c.mate_killer2, 1}}, compared::above,
         {{c.killer2, 1}}},
        {"depth_3_older_mate_killer1_above_older_mate_killer2", "g1h1", 3, {{c.mate_killer1, 1}},
         compared::above, {{c.mate_killer2, 1}}},
        {"depth_3_older_first_match_only", "g1h1", 3,
         {{c.killer, 1}, {c.mate_killer1, 1}, {c.mate_killer2, 1}}, compared::same, {{c.killer, 1}}},
        {"depth_3_older_killer2_before_mate_killers", "g1h1", 3, {{c.killer2, 1}, {c.mate_killer2, 1}},
         compared::same, {{c.killer2, 1}}},
        {"depth_3_own_killer_then_older", "g1h1", 3, {{c.killer, 3}, {c.killer, 1}}, compared::above,
         {{c.killer, 1}}},
        {"depth_3_rated_high_skips_older", "g1h1", 3, {{c.mate_killer1, 3}, {c.killer, 1}}, compared::same,
         {{c.mate_killer1, 3}}},
        {"capture_rated_high_skips_older", "e4d5", 3, {{c.mate_killer2, 1, "e4d5"}}, compared::same, {}},
        {"depth_64_reads_no_killers", "g1h1", 64,
         {{c.killer, 62}, {c.killer2, 62}, {c.mate_killer1, 62}, {c.mate_killer2, 62}, {c.killer, 63},
          {c.mate_killer1, 63}},
         compared::same, {}},
    };
    return cases;
}

void PrintTo(const killer_case& c, std::ostream* os) { *os << c.name; }

class KillerBonus : public testing::TestWithParam<killer_case> {};

TEST_P(KillerBonus, ComparedWithOtherEntries) {
    const killer_case& c = GetParam();
    position p = setup(CAPTURES);
    const int with = rating_with(&p, c.entries, c.move, c.k);
    const int other = rating_with(&p, c.other, c.move, c.k);
    if (c.relation == compared::same) {
        EXPECT_EQ(with, other);
    } else {
        EXPECT_GT(with, other);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KillerBonus, testing::ValuesIn(killer_cases()),
                         [](const testing::TestParamInfo<killer_case>& i) { return std::string(i.param.name); });

// Where killers put their moves in the order the search tries them: the
// moves named come in that order, each before every other quiet move, and
// with `before_all` before every move, captures included.
struct killer_order_case {
    const char* name;
    int k;
    std::vector<killer_entry> entries;
    std::vector<std::string> first;  // the killers' moves, in the order tried
    bool before_all;
};

// A move of the list, in the order the search tries them.
struct tried_move {
    std::string text;
    bool quiet;
};

// The moves of pos in the order the search tries them (the sorted list from
// its end), with the killers as the entries say.
std::vector<tried_move> tried_order(position* p, const std::vector<killer_entry>& entries, int k) {
    clear_killers(ctx);
    for (const killer_entry& e : entries) e.table[e.index] = move_of(p, e.move);
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(p, list);
    rate_moves(ctx, p, list, n, k);
    shellsort(list, n);
    clear_killers(ctx);
    std::vector<tried_move> out;
    for (int i = n - 1; i >= 0; --i)
        out.push_back({move_text(list[i].from, list[i].to, list[i].type), list[i].captured == 0});
    return out;
}

TEST(MoveOrdering, KillersAreTriedBeforeTheOtherQuietMoves) {
    classic_state& c = classic_of(ctx);
    const killer_order_case cases[] = {
        {"killer", 5, {{c.killer, 5, "g1h1"}}, {"g1h1"}, false},
        {"killer2", 5, {{c.killer2, 5, "g1h1"}}, {"g1h1"}, false},
        {"killer_then_killer2", 5, {{c.killer, 5, "g1h1"}, {c.killer2, 5, "g1f1"}}, {"g1h1", "g1f1"}, false},
        {"older_killer", 3, {{c.killer, 1, "g1h1"}}, {"g1h1"}, false},
        {"older_killer2", 3, {{c.killer2, 1, "g1f1"}}, {"g1f1"}, false},
        {"own_and_older_killer", 3, {{c.killer, 3, "g1f1"}, {c.killer, 1, "g1h1"}}, {"g1h1", "g1f1"}, false},
        {"mate_killer2", 5, {{c.mate_killer2, 5, "g1f1"}}, {"g1f1"}, false},
        {"mate_killer1_before_every_move", 5, {{c.mate_killer1, 5, "g1h1"}}, {"g1h1"}, true},
        {"mate_killer1_then_mate_killer2", 5, {{c.mate_killer1, 5, "g1h1"}, {c.mate_killer2, 5, "g1f1"}},
         {"g1h1", "g1f1"}, false},
        {"mate_killer_before_killer", 5, {{c.mate_killer1, 5, "g1f1"}, {c.killer, 5, "g1h1"}},
         {"g1f1", "g1h1"}, false},
    };
    position p = setup(CAPTURES);
    // without killers g1h1 and g1f1 are tried after most quiet moves
    const std::vector<tried_move> plain = tried_order(&p, {}, 5);
    for (const char* m : {"g1h1", "g1f1"}) {
        const auto at = std::find_if(plain.begin(), plain.end(), [m](const tried_move& t) { return t.text == m; });
        EXPECT_GT(at - plain.begin(), static_cast<long>(plain.size() / 2)) << m;
    }
    for (const killer_order_case& c : cases) {
        const std::vector<tried_move> got = tried_order(&p, c.entries, c.k);
        ASSERT_EQ(got.size(), plain.size()) << c.name;
        std::vector<size_t> at;
        for (const std::string& m : c.first)
            for (size_t i = 0; i < got.size(); ++i)
                if (got[i].text == m) at.push_back(i);
        ASSERT_EQ(at.size(), c.first.size()) << c.name;
        for (size_t j = 1; j < at.size(); ++j) EXPECT_LT(at[j - 1], at[j]) << c.name << ": " << c.first[j];
        if (c.before_all) {
            EXPECT_EQ(at[0], 0u) << c.name;
        }
        // no other quiet move comes before the last of them
        for (size_t i = 0; i < at.back(); ++i)
            if (got[i].quiet) {
                EXPECT_NE(std::find(c.first.begin(), c.first.end(), got[i].text), c.first.end())
                    << c.name << ": " << got[i].text << " before the killers";
            }
    }
}

TEST(MoveOrdering, KillersMatchOnFromAndToOnly) {
    classic_state& c = classic_of(ctx);
    position p = setup(CAPTURES);
    const int plain_killer = rating_with(&p, {{c.killer, 5}}, "g1h1", 5);
    move_entry k = move_of(&p, "g1h1");
    k.captured = -5;
    k.type = MV_PROMO_WQ;
    k.score = 1234;
    c.killer[5] = k;
    EXPECT_EQ(rating(&p, "g1h1", 5), plain_killer);
    clear_killers(ctx);
}

TEST(MoveOrdering, RatingsBeyondTheTablesReadNothing) {
    classic_state& c = classic_of(ctx);
    position p = setup(CAPTURES);
    const move_entry m = move_of(&p, "g1h1");
    const int base = base_rating(&p, "g1h1");
    for (move_entry* t : {c.killer, c.killer2, c.mate_killer1, c.mate_killer2})
        for (int i = 0; i < MAX_PLY; ++i) t[i] = m;
    for (int k : {64, 65, 70, 200}) EXPECT_EQ(rating(&p, "g1h1", k), base) << "k = " << k;
    clear_killers(ctx);
}

// The from and to of every entry of the five tables.
std::vector<int> killer_snapshot() {
    classic_state& c = classic_of(ctx);
    std::vector<int> out;
    for (const move_entry* t : {c.killer, c.killer2, c.mate_killer1, c.mate_killer2})
        for (int i = 0; i < MAX_PLY; ++i) {
            out.push_back(t[i].from);
            out.push_back(t[i].to);
        }
    return out;
}

TEST(MoveOrdering, CutoffsAreStoredByDepthAndNotBeyondTheTables) {
    classic_state& c = classic_of(ctx);
    position p = setup(CAPTURES);
    clear_killers(ctx);
    const move_entry quiet = move_of(&p, "g1h1"), other = move_of(&p, "b3a4"), capture = move_of(&p, "e4d5");
    const auto same = [](const move_entry& a, const move_entry& b) { return a.from == b.from && a.to == b.to; };

    store_killers(c, quiet, 4, 50);
    store_killers(c, other, 4, 50);
    EXPECT_TRUE(same(c.killer[4], other));
    EXPECT_TRUE(same(c.killer2[4], quiet));
    // a capture is no killer, but a mate found by one is a mate killer
    store_killers(c, capture, 4, MATE - 3);
    EXPECT_TRUE(same(c.killer[4], other));
    EXPECT_TRUE(same(c.mate_killer1[4], capture));
    store_killers(c, quiet, 4, MATE - 5);
    EXPECT_TRUE(same(c.mate_killer1[4], quiet));
    EXPECT_TRUE(same(c.mate_killer2[4], capture));
    // 9999935 is no mate score
    store_killers(c, other, 4, MATE_BOUND);
    EXPECT_TRUE(same(c.mate_killer1[4], quiet));

    const std::vector<int> before = killer_snapshot();
    for (int k : {64, 65, 100}) {
        store_killers(c, quiet, k, MATE - 1);
        store_killers(c, capture, k, 10);
    }
    EXPECT_EQ(killer_snapshot(), before);
    clear_killers(ctx);
}

// The order of move_order, which searches a move rated above every other
// before it sorts, is the order of the sorted list from its end: with one
// top move, with a top rating shared, and with every move rated alike.
TEST(MoveOrdering, TopMoveFirstThenTheSortedRest) {
    const struct {
        const char* name;
        const char* fen;
        int top_count;  // moves given the top rating; 0: the ratings of rate_moves
    } cases[] = {
        {"rated", START_FEN, 0},
        {"rated_captures", CAPTURES, 0},
        {"one_top", START_FEN, 1},
        {"two_tops", START_FEN, 2},
        {"all_alike", START_FEN, 20},
        {"one_top_of_many", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1},
    };
    for (const auto& c : cases) {
        position p = setup(c.fen);
        clear_killers(ctx);
        move_entry rated[MAX_MOVES];
        const int n = generate_legal_moves(&p, rated);
        rate_moves(ctx, &p, rated, n, 5);
        if (c.top_count > 0) {
            // every move alike, then the top rating for the moves in the middle
            for (int i = 0; i < n; ++i) rated[i].score = 7;
            for (int i = 0; i < c.top_count && i < n; ++i) rated[(n / 2 + i) % n].score = 9;
        }
        move_entry sorted[MAX_MOVES], ordered[MAX_MOVES];
        std::copy(rated, rated + n, sorted);
        std::copy(rated, rated + n, ordered);
        shellsort(sorted, n);
        move_order order(ordered, n);
        order.rated();
        for (int i = n - 1; i >= 0; --i) {
            const move_entry m = order.at(i);
            EXPECT_EQ(move_text(m.from, m.to, m.type), move_text(sorted[i].from, sorted[i].to, sorted[i].type))
                << c.name << ", move " << n - i;
        }
    }
}

TEST(MoveOrdering, QuiescenceRatingIsTheBaseRatingWhateverTheKillers) {
    classic_state& c = classic_of(ctx);
    position p = setup(CAPTURES);
    clear_killers(ctx);
    move_entry base[MAX_MOVES], qs[MAX_MOVES];
    const int n = generate_legal_moves(&p, base);
    rate_moves(ctx, &p, base, n, 10);
    std::copy(base, base + n, qs);
    for (int i = 0; i < n; ++i) {
        // every move a killer of every kind at the ply of the node
        c.killer[2] = c.killer2[2] = c.mate_killer1[2] = c.mate_killer2[2] = base[i];
        rate_moves_qs(&p, qs + i, 1);
        EXPECT_EQ(qs[i].score, base[i].score) << move_text(base[i].from, base[i].to, base[i].type);
    }
    clear_killers(ctx);
}

TEST(MoveOrdering, ShellsortAscendsInItsOwnOrderOfEqualScores) {
    struct {
        std::vector<int> scores;
        std::vector<int> order;  // the input positions in the sorted list
    } const cases[] = {
        {{5, 3, 9}, {1, 0, 2}},
        {{9}, {0}},
        {{-5, 3, -32768, 100, 0}, {2, 0, 4, 1, 3}},
        // equal scores stay in place when compared directly, but the gap-2
        // pass moves the first 1 behind the second
        {{7, 7}, {0, 1}},
        {{1, 1, 0, 1}, {2, 1, 0, 3}},
    };
    for (const auto& c : cases) {
        std::vector<move_entry> list(c.scores.size());
        for (size_t i = 0; i < list.size(); ++i) {
            list[i] = move_entry{};
            list[i].from = static_cast<int16_t>(i);
            list[i].score = static_cast<int16_t>(c.scores[i]);
        }
        shellsort(list.data(), static_cast<int>(list.size()));
        std::vector<int> order;
        for (const move_entry& m : list) order.push_back(m.from);
        EXPECT_EQ(order, c.order);
    }
}

// ------------------------------------------------------------- quiescence

// qsearch at the root's ply of pos with a fresh node count.
int quiesce(position* p, int alpha, int beta) {
    ready_to_search(p, 1);
    ctx->nodes = 0;
    return qsearch(ctx, p, alpha, beta, 64, 1);
}

TEST(Quiescence, QuietPositionStandsPatOrKeepsAlpha) {
    // no capture, no promotion, not in check
    position p = setup("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    const int stand = classic_eval(&p);
    struct {
        int alpha, beta, value;
    } const cases[] = {
        {stand - 50, stand + 1000, stand},
        {stand + 50, stand + 1000, stand + 50},
        {stand - 700, stand + 1000, stand},
        {stand + 700, stand + 1000, stand + 700},
        {-MATE, MATE, stand},
        // at or above beta the stand-pat value itself comes back
        {stand - 20, stand - 10, stand},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quiesce(&p, c.alpha, c.beta), c.value) << "alpha " << c.alpha << " beta " << c.beta;
        EXPECT_EQ(ctx->nodes, 0u);
    }
}

// White's rook takes Black's undefended queen on d5.
constexpr const char* ROOK_TAKES_QUEEN = "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1";

TEST(Quiescence, MoreThan700BelowAlphaReturnsStandWithoutSearching) {
    position p = setup(ROOK_TAKES_QUEEN);
    const int stand = classic_eval(&p);
    EXPECT_EQ(quiesce(&p, stand + 701, MATE), stand);
    EXPECT_EQ(ctx->nodes, 0u);
    // 700 below is still searched, and the capture of the queen is found
    const int v = quiesce(&p, stand + 700, MATE);
    EXPECT_GT(ctx->nodes, 0u);
    EXPECT_GT(v, stand + 700);
}

TEST(Quiescence, CutoffReturnsBetaPlusOne) {
    position p = setup(ROOK_TAKES_QUEEN);
    const int stand = classic_eval(&p);
    const int full = quiesce(&p, -MATE, MATE);
    ASSERT_GT(full, stand + 200) << "winning the queen is worth more than 200";
    EXPECT_EQ(move_text(ctx->pv[0][0].from, ctx->pv[0][0].to, ctx->pv[0][0].type), "d1d5");
    EXPECT_EQ(ctx->pv_length[0], 1);
    for (int beta : {stand + 1, stand + 100, full}) EXPECT_EQ(quiesce(&p, stand, beta), beta + 1) << "beta " << beta;
    EXPECT_EQ(quiesce(&p, stand, full + 1), full);
}

TEST(Quiescence, CapturesThatExposeTheOwnKingAreRejectedUncounted) {
    struct {
        const char* name;
        const char* fen;
        const char* capture;
    } const cases[] = {
        // the knight on e2 is pinned by the rook on e8
        {"pinned_knight", "4r1k1/8/8/8/3p4/8/4N3/4K3 w - - 0 1", "e2d4"},
        // en passant lifts both pawns off the fifth rank: the rook sees a5
        {"en_passant_along_the_rank", "4k3/8/8/KPp4r/8/8/8/8 w - c6 0 2", "b5c6"},
        // the taken pawn on c5 shielded a3 from the bishop; d5 is on no line with a3
        {"en_passant_off_the_line", "7k/4b3/8/2pP4/8/K7/8/8 w - c6 0 2", "d5c6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        position p = setup(c.fen);
        // the capture generator offers the move, the legal generator does not
        move_entry caps[MAX_MOVES];
        const int nc = makepseudocaptures(&p, caps);
        bool offered = false;
        for (int i = 0; i < nc; ++i) offered |= move_text(caps[i].from, caps[i].to, caps[i].type) == c.capture;
        ASSERT_TRUE(offered);
        for (const std::string& m : searchutil::legal_texts(&p)) ASSERT_NE(m, c.capture);

        const std::string before = testutil::fen_of(&p);
        const int stand = classic_eval(&p);
        EXPECT_EQ(quiesce(&p, stand - 100, MATE), stand);
        EXPECT_EQ(ctx->nodes, 0u);
        EXPECT_EQ(quiesce(&p, stand + 100, MATE), stand + 100);
        EXPECT_EQ(testutil::fen_of(&p), before);
    }
}

TEST(Quiescence, InCheckWithoutMovesIsMatedAtItsPly) {
    position p = setup(BLACK_MATED);
    for (int at : {0, 1, 7, 40}) {
        ready_to_search(&p, 1);
        p.ply = at;
        ctx->nodes = 0;
        EXPECT_EQ(qsearch(ctx, &p, -MATE, MATE, 64, 1), at - MATE) << "ply " << at;
    }
}

}  // namespace
