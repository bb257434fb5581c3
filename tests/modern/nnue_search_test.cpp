// The modern search evaluating by the network: the accumulators it keeps
// along its lines, and the check that the debug and sanitizer builds make of
// them after every move made or taken back (a difference from a fresh
// computation stops the program there).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/builtin.h"
#include "search/engine.h"
#include "search/state.h"
#include "search_util.h"
#include "test_util.h"

namespace {

using searchutil::go_output;
using searchutil::run_go;
using testutil::setup;

// The modern search by the evaluation asked for, for one scope; then the
// settings as they were.
struct modern_by {
    engine_settings& settings = searchutil::test_settings;
    const search_kind search = settings.search;
    const modern_evaluation evaluation = settings.evaluation;
    explicit modern_by(modern_evaluation e) {
        settings.search = search_kind::modern;
        settings.evaluation = e;
        modern_engine().forget(searchutil::ctx);
        search_new_game(searchutil::ctx);
    }
    ~modern_by() {
        settings.evaluation = evaluation;
        settings.search = search;
    }
    modern_by(const modern_by&) = delete;
    modern_by& operator=(const modern_by&) = delete;
};

TEST(NnueSearch, TheCheckFindsAccumulatorsThatAreNotThePositions) {
    const nnue::network* net = nnue::builtin_network();
    ASSERT_NE(net, nullptr) << nnue::builtin_network_problem();
    position pos = setup("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    nnue::accumulator_stack acc;
    acc.reset(*net, pos);
    // the whole layer, and the block of neurons the search's check compares
    for (int neurons : {0, nnue::CHECKED_NEURONS}) {
        SCOPED_TRACE(neurons);
        EXPECT_EQ(acc.problem(pos, neurons), "");
        // a move the stack did not follow
        const move_entry ep = searchutil::move_by_text(&pos, "e5d6");
        domove(ep, &pos);
        const std::string missed = acc.problem(pos, neurons);
        EXPECT_EQ(missed.rfind("White's neuron ", 0), 0u) << missed;
        EXPECT_NE(missed.find(" 0 plies above the root, at r3k2r/8/3P4/8/8/8/8/R3K2R b KQkq - "), std::string::npos)
            << missed;
        // followed, and taken back with the position
        ASSERT_TRUE(acc.push(pos, ep));
        EXPECT_EQ(acc.problem(pos, neurons), "");
        undomove(&pos);
        EXPECT_NE(acc.problem(pos, neurons), "");
        acc.pop();
        EXPECT_EQ(acc.problem(pos, neurons), "");
    }
    // one ply up the block compared is another
    const move_entry m = searchutil::move_by_text(&pos, "a1a8");
    domove(m, &pos);
    ASSERT_TRUE(acc.push(pos, m));
    const std::string first = acc.problem(setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), nnue::CHECKED_NEURONS);
    EXPECT_EQ(first.rfind("White's neuron " + std::to_string(nnue::CHECKED_NEURONS) + " ", 0), 0u) << first;
}

// Searches by the network through castling (Chess960's too, where the king
// and the rook land on each other's squares), en passant, promotions of
// every kind with and without a capture, and a middlegame deep enough for
// null moves. In the checked builds every move of these searches is checked;
// in every build the answer is a legal move, the record is the one the move
// alone makes, and the network decides (its search differs from the
// hand-made evaluation's).
TEST(NnueSearch, SearchesThroughEveryKindOfMove) {
    struct search_case {
        const char* name;
        const char* fen;
        bool chess960;
        int depth;
        std::vector<int> kinds;  // move types the root position offers
    };
    const std::vector<search_case> cases = {
        {"castling",
         "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
         false,
         6,
         {MV_CASTLE_WK, MV_CASTLE_WQ}},
        {"chess960_castling",
         "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1",
         true,
         6,
         {MV_CASTLE_WK, MV_CASTLE_WQ}},
        {"en_passant", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false, 6, {MV_EP}},
        {"promotions",
         "2n1k3/1P4P1/8/8/8/8/1p4p1/2N1K3 w - - 0 1",
         false,
         6,
         {MV_PROMO_WQ, MV_PROMO_WQ + 1, MV_PROMO_WQ + 2, MV_PROMO_WQ + 3}},
        {"middlegame", "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8", false, 8, {}},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::chess960_on rules(c.chess960);
        position p = setup(c.fen);
        move_entry list[MAX_MOVES];
        const int n = generate_legal_moves(&p, list);
        for (int kind : c.kinds)
            EXPECT_TRUE(std::any_of(list, list + n, [&](const move_entry& m) { return m.type == kind; }))
                << "no move of type " << kind;
        const std::vector<std::string> legal = searchutil::legal_texts(&p);
        const std::string go_line = "go depth " + std::to_string(c.depth);
        go_output by_network;
        {
            modern_by network(modern_evaluation::network);
            by_network = run_go(&p, go_line);
        }
        ASSERT_NE(std::find(legal.begin(), legal.end(), by_network.bestmove), legal.end()) << by_network.bestmove;
        position q = setup(c.fen);
        domove(searchutil::move_by_text(&q, by_network.bestmove), &q);
        EXPECT_EQ(testutil::fen_of(&p), testutil::fen_of(&q));
        EXPECT_EQ(p.hash_key, q.hash_key);

        position h = setup(c.fen);
        go_output by_hand;
        {
            modern_by hand(modern_evaluation::hand_made);
            by_hand = run_go(&h, go_line);
        }
        ASSERT_FALSE(by_network.info.empty());
        ASSERT_FALSE(by_hand.info.empty());
        auto figures = [](const std::string& info) {
            return searchutil::score_of(info) + " nodes " + searchutil::field(info, "nodes");
        };
        EXPECT_NE(figures(by_network.info.back()), figures(by_hand.info.back()));
    }
}

// With one thread, a search to a fixed depth from a fresh start says the
// same every time, line for line, node for node, by either evaluation: deep
// enough for the nodes that first search their other moves to see whether
// the table's move stands alone, and the double extensions those allow.
TEST(NnueSearch, FixedDepthSearchesRepeatExactly) {
    struct repeat_case {
        const char* name;
        const char* fen;
        int depth;
    };
    const std::vector<repeat_case> cases = {
        {"middlegame", "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8", 11},
        {"tactics", "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 10},
        {"endgame", "8/5pk1/6p1/3R4/5P2/6P1/r4K2/8 w - - 0 1", 14},
    };
    for (modern_evaluation e : {modern_evaluation::hand_made, modern_evaluation::network}) {
        for (const repeat_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (e == modern_evaluation::network ? " by the network" : " by hand"));
            std::vector<std::string> runs[2];
            std::string answers[2];
            for (int k = 0; k < 2; ++k) {
                modern_by fresh(e);
                position p = setup(c.fen);
                const go_output out = run_go(&p, "go depth " + std::to_string(c.depth));
                for (const std::string& l : out.info) runs[k].push_back(searchutil::masked(l));
                answers[k] = out.bestmove;
            }
            ASSERT_EQ(runs[0].size(), static_cast<size_t>(c.depth));
            EXPECT_EQ(runs[0], runs[1]);
            EXPECT_EQ(answers[0], answers[1]);
        }
    }
}

}  // namespace
