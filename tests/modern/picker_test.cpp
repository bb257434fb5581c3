// The modern search's move picker, which makes its moves only as it needs
// them: it hands out every legal move exactly once, in the order the staged
// picker gives over the whole list, whatever the table's move, the killers
// and the counter move name (moves of other positions and values that name
// no move among them); the quiescence search's captures likewise.
#include "search/modern/picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/attack.h"
#include "board/captures.h"
#include "board/movegen.h"
#include "search/modern/exchange.h"
#include "search/modern/modern_state.h"
#include "search/tt.h"
#include "test_util.h"

namespace {

using testutil::fields_of;
using testutil::move4;

// The order the picker promises, worked out over the whole list at once: the
// table's move; the captures and queen promotions that hold material by
// exchange, the most valuable victim first, then the least valuable
// attacker; the killers and the counter move when they are quiet moves of
// the list; the quiet moves by history; last the captures that lose material
// and the other promotions. Equal scores keep the list's order. Without
// quiets (the quiescence search) only the table's move and the noisy moves.
std::vector<move4> staged_order(const position* pos, const move_entry* list, int n, uint16_t tt_move,
                                const std::vector<move_entry>& named, const move_picker& history, bool quiets) {
    std::vector<bool> out(static_cast<size_t>(n), false);
    std::vector<move4> order;
    auto take = [&](int i) {
        out[static_cast<size_t>(i)] = true;
        order.push_back(fields_of(list[i]));
    };
    for (int i = 0; i < n; ++i)
        if (tt_same_move(list[i], tt_move)) {
            take(i);
            break;
        }
    struct rated {
        int score, index;
    };
    auto best_first = [](std::vector<rated>& v) {
        std::stable_sort(v.begin(), v.end(), [](const rated& a, const rated& b) { return a.score > b.score; });
    };
    std::vector<rated> good, bad, quiet;
    for (int i = 0; i < n; ++i) {
        if (out[static_cast<size_t>(i)]) continue;
        const move_entry& m = list[i];
        if (!is_noisy(m)) {
            quiet.push_back({history.quiet_score(m), i});
            continue;
        }
        const int promo = promotion_kind(m);
        const int score =
            16 * (exchange_value(m.captured) + (promo == QUEEN ? 800 : 0)) - exchange_value(pos->board[m.from]) / 100;
        if (promo != 0 && promo != QUEEN) bad.push_back({score - 100000, i});
        else good.push_back({score, i});
    }
    best_first(good);
    for (const rated& r : good) {
        if (see_at_least(pos, list[r.index], 0)) take(r.index);
        else bad.push_back(r);
    }
    if (quiets) {
        for (const move_entry& k : named)
            for (int i = 0; i < n; ++i)
                if (k.from != 0 && !out[static_cast<size_t>(i)] && !is_noisy(list[i]) && same_move_of(list[i], k))
                    take(i);
        best_first(quiet);
        for (const rated& r : quiet)
            if (!out[static_cast<size_t>(r.index)]) take(r.index);
    }
    best_first(bad);
    for (const rated& r : bad) take(r.index);
    return order;
}

std::vector<move4> sorted(std::vector<move4> v) {
    std::sort(v.begin(), v.end());
    return v;
}

const std::vector<std::pair<std::string, bool>> starts = {
    {START_FEN, false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", false},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
    {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", true},
};

TEST(ModernPicker, EveryLegalMoveOnceInTheStagedOrder) {
    const auto st = std::make_unique<modern_state>();
    std::mt19937 rng(30);
    auto noise = [&rng] { return static_cast<int16_t>(static_cast<int>(rng() % 4001) - 2000); };
    // a history of its own, so that the quiet moves do not come in the
    // list's order
    for (auto& side : st->history.butterfly)
        for (auto& row : side)
            for (int16_t& e : row) e = noise();
    for (auto& row : st->history.continuation)
        for (int16_t& e : row) e = noise();
    constexpr int ply = 4;
    std::vector<move_entry> elsewhere;  // moves of the positions before
    int positions = 0, in_check = 0, table_moves = 0, named_played = 0, foreign_refused = 0;
    testutil::random_walks(starts, 150, 60, 3, [&](position* p) {
        move_entry list[MAX_MOVES], room[MAX_MOVES];
        const int n = generate_legal_moves(p, list);
        const bool checked = mailbox_in_check(p) != 0;
        // a move of this position, of another one, or none
        auto some_move = [&]() -> move_entry {
            const unsigned roll = rng() % 4;
            if (roll == 0 && n > 0) return list[rng() % static_cast<unsigned>(n)];
            if (roll <= 2 && !elsewhere.empty()) return elsewhere[rng() % elsewhere.size()];
            return move_entry{};
        };
        uint16_t tt_move = tt_pack_move(some_move());
        if (rng() % 8 == 0) tt_move = static_cast<uint16_t>(rng());  // a value that may name nothing
        ply_info& here = st->at(ply);
        here.killer[0] = some_move();
        here.killer[1] = rng() % 4 == 0 ? here.killer[0] : some_move();
        st->at(ply - 2).piece_square = static_cast<int>(rng() % (PIECE_SQUARES + 1)) - 1;
        const int prev = static_cast<int>(rng() % (PIECE_SQUARES + 1)) - 1;
        st->at(ply - 1).piece_square = prev;
        std::vector<move_entry> named = {here.killer[0], here.killer[1]};
        if (prev >= 0) {
            st->history.counter[prev] = some_move();
            named.push_back(st->history.counter[prev]);
        }
        const position before = *p;

        move_picker picker(p, st.get(), room, tt_move, ply, checked);
        std::vector<move4> got;
        for (move_entry m; picker.next(&m);) got.push_back(fields_of(m));
        std::vector<move4> legal;
        for (int i = 0; i < n; ++i) legal.push_back(fields_of(list[i]));
        ASSERT_EQ(sorted(got), sorted(legal)) << testutil::fen_of(p);
        ASSERT_EQ(picker.handed_out(), n);
        ASSERT_EQ(got, staged_order(p, list, n, tt_move, named, picker, true)) << testutil::fen_of(p);

        // the quiescence search's captures: the capture generator's moves
        if (!checked) {
            move_entry caps[MAX_MOVES];
            const int nc = makepseudocaptures(p, caps);
            move_picker captures(move_picker::captures_only{}, p, st.get(), room, tt_move, ply);
            std::vector<move4> got_caps;
            for (move_entry m; captures.next(&m);) got_caps.push_back(fields_of(m));
            ASSERT_EQ(got_caps, staged_order(p, caps, nc, tt_move, {}, captures, false)) << testutil::fen_of(p);
        }
        ASSERT_EQ(std::memcmp(p, &before, sizeof before), 0) << "the picker changed the record";

        ++positions;
        in_check += checked;
        bool listed = false;
        for (int i = 0; i < n; ++i) {
            listed = listed || tt_same_move(list[i], tt_move);
            for (const move_entry& k : named)
                if (k.from != 0 && same_move_of(list[i], k) && !is_noisy(list[i])) ++named_played;
        }
        if (listed) ++table_moves;
        else if (tt_move != 0) ++foreign_refused;
        if (n > 0) elsewhere.push_back(list[rng() % static_cast<unsigned>(n)]);
    });
    // the walks reached what the test is about
    EXPECT_GT(positions, 5000);
    EXPECT_GT(in_check, 200);
    EXPECT_GT(table_moves, 1000);
    EXPECT_GT(foreign_refused, 1000);
    EXPECT_GT(named_played, 1000);
}

}  // namespace
