// The modern search's order of noisy moves: the capture history that shifts
// the victims' order in the picker, what the search teaches it, its bounds,
// and node counts of one thread that repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "search/engine.h"
#include "search/modern/history.h"
#include "search/modern/modern_state.h"
#include "search/modern/picker.h"
#include "search/state.h"
#include "search_util.h"
#include "test_util.h"

namespace {

using searchutil::run_go;
using testutil::setup;

// The order in which the picker hands out the legal moves of pos, as text.
std::vector<std::string> picked(position* pos, modern_state* st) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    move_picker picker(pos, st, list, n, 0, 0);
    std::vector<std::string> out;
    move_entry m;
    while (picker.next(&m)) out.push_back(testutil::move_text(m.from, m.to, m.type));
    return out;
}

int place(const std::vector<std::string>& order, const std::string& move) {
    const auto it = std::find(order.begin(), order.end(), move);
    EXPECT_NE(it, order.end()) << move << " never handed out";
    return static_cast<int>(it - order.begin());
}

int16_t* capture_entry(position* pos, modern_state* st, const std::string& move) {
    const move_entry m = searchutil::move_by_text(pos, move);
    return st->history.capture_of(pos->board[m.from], m);
}

TEST(ModernCaptureHistory, ShiftsTheOrderOfCapturesButNotAcrossLargeVictimGaps) {
    struct order_case {
        const char* fen;
        const char* ahead;   // comes first with an empty history
        const char* behind;  // comes after it
        int history;         // then given to `behind` (and its negative to `ahead`)
        bool swaps;          // whether the history puts `behind` first
    };
    const order_case cases[] = {
        // the same knight takes one of two loose pawns: the history decides
        {"4k3/8/3p1p2/8/4N3/8/8/4K3 w - - 0 1", "e4f6", "e4d6", 2000, true},
        // a pawn and a queen take the same loose pawn: the pawn first among
        // equals, unless the queen's capture has cut off more often
        {"4k3/8/8/3p4/4P3/8/8/3QK3 w - - 0 1", "e4d5", "d1d5", 2000, true},
        // taking a queen stays ahead of taking a pawn, whatever the histories
        {"4k3/8/8/3q4/4P3/p7/8/1N2K3 w - - 0 1", "e4d5", "b1a3", HISTORY_MAX, false},
    };
    for (const order_case& c : cases) {
        position pos = setup(c.fen);
        auto st = std::make_unique<modern_state>();
        const std::vector<std::string> plain = picked(&pos, st.get());
        ASSERT_LT(place(plain, c.ahead), place(plain, c.behind)) << c.fen;
        *capture_entry(&pos, st.get(), c.behind) = static_cast<int16_t>(c.history);
        *capture_entry(&pos, st.get(), c.ahead) = static_cast<int16_t>(-c.history);
        const std::vector<std::string> learnt = picked(&pos, st.get());
        EXPECT_EQ(place(learnt, c.behind) < place(learnt, c.ahead), c.swaps) << c.fen;
        // every legal move still comes exactly once
        EXPECT_EQ(learnt.size(), plain.size()) << c.fen;
        EXPECT_TRUE(std::is_permutation(learnt.begin(), learnt.end(), plain.begin())) << c.fen;
    }
}

TEST(ModernCaptureHistory, ALosingCaptureWaitsBehindTheQuietMovesWhateverItsHistory) {
    // the queen takes a pawn the c-pawn guards
    position pos = setup("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1");
    auto st = std::make_unique<modern_state>();
    *capture_entry(&pos, st.get(), "d1d5") = HISTORY_MAX;
    const std::vector<std::string> order = picked(&pos, st.get());
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "d1d5");
}

TEST(ModernCaptureHistory, EveryUpdateStaysWithinTheBound) {
    for (const int bonus : {7, 600, 1600, HISTORY_MAX, 4 * HISTORY_MAX}) {
        for (const int sign : {1, -1}) {
            int16_t e = 0;
            for (int i = 0; i < 8000; ++i) {
                history_update(&e, sign * bonus);
                ASSERT_LE(e, HISTORY_MAX) << bonus;
                ASSERT_GE(e, -HISTORY_MAX) << bonus;
            }
            // repeated bonuses of one sign approach the bound they push to
            EXPECT_GT(sign * e, HISTORY_MAX * 9 / 10) << sign * bonus;
            // and a bonus of the other sign brings the entry back
            const int16_t before = e;
            history_update(&e, -sign * bonus);
            EXPECT_LT(sign * e, sign * before) << sign * bonus;
        }
    }
}

// The modern search by the network for one scope, starting afresh; then the
// settings as they were.
struct modern_network {
    engine_settings& settings = searchutil::test_settings;
    const search_kind search = settings.search;
    const modern_evaluation evaluation = settings.evaluation;
    modern_network() {
        settings.search = search_kind::modern;
        settings.evaluation = modern_evaluation::network;
        modern_engine().forget(searchutil::ctx);
        search_new_game(searchutil::ctx);
    }
    ~modern_network() {
        settings.evaluation = evaluation;
        settings.search = search;
    }
    modern_network(const modern_network&) = delete;
    modern_network& operator=(const modern_network&) = delete;
};

TEST(ModernCaptureHistory, TheSearchRewardsTheCaptureThatRefutesAndAgesAndForgetsIt) {
    // black to move with its queen en prise to the e-pawn: after every black
    // move that leaves it there, exd5 cuts off
    const char* fen = "4k3/pp3ppp/8/3q4/4P3/8/PP3PPP/4K3 b - - 0 1";
    modern_network on;
    position pos = setup(fen);
    run_go(&pos, "go depth 6");
    move_history& h = modern_of(searchutil::ctx).history;
    position white = setup("4k3/pp3ppp/8/3q4/4P3/8/PP3PPP/4K3 w - - 0 1");
    const move_entry takes = searchutil::move_by_text(&white, "e4d5");
    EXPECT_GT(*h.capture_of(white.board[takes.from], takes), 0);

    // the whole table within its bound, and taught both ways
    int positive = 0, negative = 0;
    for (const auto& row : h.capture)
        for (const int16_t e : row) {
            ASSERT_LE(e, HISTORY_MAX);
            ASSERT_GE(e, -HISTORY_MAX);
            positive += e > 0;
            negative += e < 0;
        }
    EXPECT_GT(positive, 0);
    EXPECT_GT(negative, 0);

    // a new search keeps half of each entry; a new game none
    const auto kept = std::make_unique<move_history>(h);
    h.age();
    for (int i = 0; i < PIECE_SQUARES; ++i)
        for (int k = 0; k < 7; ++k) ASSERT_EQ(h.capture[i][k], kept->capture[i][k] / 2) << i << " " << k;
    modern_engine().new_game(searchutil::ctx);
    for (const auto& row : h.capture)
        for (const int16_t e : row) ASSERT_EQ(e, 0);
}

TEST(ModernCaptureHistory, OneThreadSearchesTheSameNodesEachTime) {
    // two searches in a row, the second with what the first taught the
    // histories: run twice from a new game, every figure is the same
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "2rr2k1/pp3ppp/2n1b3/q3p3/4P3/1BN1Q3/PP3PPP/3RR1K1 w - - 0 20",
    };
    auto run = [&] {
        modern_network on;
        std::vector<std::string> seen;
        for (const char* fen : fens) {
            position pos = setup(fen);
            const searchutil::go_output out = run_go(&pos, "go nodes 40000");
            EXPECT_FALSE(out.info.empty()) << fen;
            if (out.info.empty()) continue;
            seen.push_back(searchutil::masked(out.info.back()) + " bestmove " + out.bestmove);
        }
        return seen;
    };
    const std::vector<std::string> first = run();
    EXPECT_EQ(run(), first);
}

}  // namespace
