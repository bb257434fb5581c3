// The capture generator of the quiescence search.
#include "board/captures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "position/tables.h"
#include "test_util.h"

namespace {

using testutil::fields_of;
using testutil::move4;
using testutil::random_move;
using testutil::setup;

// The generator's list for a position, in its order.
std::vector<move4> captures_of(const position* p) {
    move_entry list[MAX_MOVES];
    const int n = makepseudocaptures(p, list);
    std::vector<move4> out;
    for (int i = 0; i < n; ++i) out.push_back(fields_of(list[i]));
    return out;
}

// The legal moves the capture generator should cover: captures, en passant
// and queen promotions, castling excluded.
std::vector<move4> legal_targets(position* p) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(p, list);
    std::vector<move4> out;
    for (int i = 0; i < n; ++i) {
        const move_entry& m = list[i];
        const bool castle = m.type >= MV_CASTLE_WK && m.type <= MV_CASTLE_BQ;
        const bool queen_promo = m.type == MV_PROMO_WQ || m.type == MV_PROMO_BQ;
        const bool under_promo =
            (m.type > MV_PROMO_WQ && m.type <= MV_PROMO_WN) || (m.type > MV_PROMO_BQ && m.type <= MV_PROMO_BN);
        if (castle || under_promo) continue;
        if (m.captured != 0 || queen_promo) out.push_back(fields_of(m));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The generated moves that do not leave the mover's king attacked.
std::vector<move4> legal_captures(position* p) {
    move_entry list[MAX_MOVES];
    const int n = makepseudocaptures(p, list);
    std::vector<move4> out;
    for (int i = 0; i < n; ++i) {
        const int mover = p->color;
        domove(list[i], p);
        const bool exposed = mover == WHITE ? attacked_by_black(p, p->w_king) : attacked_by_white(p, p->b_king);
        undomove(p);
        if (!exposed) out.push_back(fields_of(list[i]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Exact lists, in the generator's order.
TEST(CaptureTest, ExactLists) {
    struct Case {
        const char* fen;
        int ep_override;  // written into ep_square after reading when non-zero
        std::vector<move4> moves;
    };
    const Case cases[] = {
        {START_FEN, 0, {}},
        // b7: the push, then the captures to the right and to the left, queens only
        {"r1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", 0, {{32, 22, 0, 7}, {32, 23, -2, 7}, {32, 21, -4, 7}}},
        // Black's b2: the push, then b2a1 and b2c1
        {"4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1", 0, {{82, 92, 0, 17}, {82, 91, 4, 17}, {82, 93, 2, 17}}},
        // a blocked promotion square gives no push
        {"1n2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", 0, {}},
        // the pinned bishop still takes d3
        {"4r1k1/8/8/8/8/3p4/4B3/4K3 w - - 0 1", 0, {{85, 74, -1, 0}}},
        // the king takes a defended pawn
        {"4k3/8/8/8/8/3p4/4p3/4K3 w - - 0 1", 0, {{95, 85, -1, 0}}},
        // en passant from the fifth rank, White and Black
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, {{55, 44, -1, 6}}},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", 0, {{65, 74, 1, 6}}},
        // capture on one side, en passant on the other, in step order
        {"4k3/8/5n2/3pP3/8/8/8/4K3 w - d6 0 1", 0, {{55, 46, -2, 0}, {55, 44, -1, 6}}},
        // an en-passant square on the wrong rank is ignored
        {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", 75, {}},
        {"4k3/3p4/8/8/8/8/8/4K3 b - - 0 1", 45, {}},
        // sliders stop at the first piece: the queen takes a4 but nothing
        // behind its own c3 pawn or rook, the rook takes d5 but not d8
        {"3rk3/8/8/3np3/n7/2P5/8/Q2RK3 w - - 0 1", 0, {{91, 61, -2, 0}, {94, 54, -2, 0}}},
        // king steps in their order, then pawns, then pieces
        {"4k3/8/8/8/8/2n3p1/1P1pp3/3nK2N w - - 0 1",
         0,
         {{95, 94, -2, 0}, {95, 85, -1, 0}, {95, 84, -1, 0}, {82, 73, -2, 0}, {98, 77, -1, 0}}},
    };
    for (const Case& c : cases) {
        position p = setup(c.fen);
        if (c.ep_override != 0) p.ep_square = c.ep_override;
        const position before = p;
        EXPECT_EQ(captures_of(&p), c.moves) << c.fen;
        // every field, up to the last one (not the padding after it)
        EXPECT_EQ(std::memcmp(&before, &p, offsetof(position, fifty) + sizeof(int)), 0)
            << "position changed: " << c.fen;
    }
}

// Over many positions reached by random play, the generated moves that are
// legal are exactly the legal captures, en-passant captures and queen
// promotions.
TEST(CaptureTest, AgreesWithLegalGenerator) {
    const char* const starts[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "4k3/1p1p1p1p/8/P1P1P1P1/8/8/8/4K3 b - - 0 1",
        "4k3/8/8/8/p1p1p1p1/8/1P1P1P1P/4K3 w - - 0 1",
    };
    std::mt19937 rng(2024);
    int checked = 0;
    for (const char* fen : starts) {
        for (int game = 0; game < 10; ++game) {
            position p = setup(fen);
            for (int n = 0; n < 120; ++n) {
                ASSERT_EQ(legal_captures(&p), legal_targets(&p)) << fen << " game " << game << " ply " << n;
                ++checked;
                move_entry m{};
                if (!random_move(&p, rng, &m)) break;
                domove(m, &p);
            }
            while (p.stack_ply > 0) undomove(&p);
        }
    }
    EXPECT_GT(checked, 1000);
}
