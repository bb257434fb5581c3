// The hand-set starting values of the modern evaluation's weights, built by a
// compile-time function so that they are in place before any code runs.
// Piece-square tables are indexed by the rank as the side counts it (0 its
// back rank) times four plus the file folded onto the queen side (0 the a or
// h file, 3 the d or e file).
#pragma once

#include "eval/weights.h"

namespace meval {

constexpr weight_table make_hand_weights() {
    weight_table t{};
    auto set = [&t](int i, int mg, int eg) { t.w[i] = score_pair{mg, eg}; };
    const int piece_mg[5] = {80, 320, 330, 460, 950};
    const int piece_eg[5] = {100, 300, 310, 520, 960};
    for (int p = 0; p < 5; ++p) set(MATERIAL + p, piece_mg[p], piece_eg[p]);

    for (int r = 0; r < 8; ++r) {
        for (int ff = 0; ff < 4; ++ff) {
            const int i = r * 4 + ff;
            // closeness to the centre: 0 in a corner, 6 on the four centre squares
            const int c = ff + (r < 7 - r ? r : 7 - r);
            const bool pawn_rank = r >= 1 && r <= 6;
            set(PST_PAWN + i, pawn_rank ? 3 * r + (ff >= 2 && (r == 3 || r == 4) ? 10 : 0) : 0, pawn_rank ? 6 * r : 0);
            set(PST_KNIGHT + i, 6 * c - 20, 5 * c - 15);
            set(PST_BISHOP + i, 3 * c - 8, 3 * c - 8);
            set(PST_ROOK + i, (ff == 3 ? 5 : 0) + (r == 6 ? 10 : 0), 0);
            set(PST_QUEEN + i, 2 * c - 5, 4 * c - 10);
            const int back[4] = {20, 30, 10, 0}, second[4] = {10, 10, -10, -20};
            set(PST_KING + i, r == 0 ? back[ff] : r == 1 ? second[ff] : -30 - 10 * (r - 2), 8 * c - 25);
        }
    }

    for (int n = 0; n < MOB_KNIGHT_SIZE; ++n) set(MOB_KNIGHT + n, 4 * (n - 4), 4 * (n - 4));
    for (int n = 0; n < MOB_BISHOP_SIZE; ++n) set(MOB_BISHOP + n, 5 * (n - 6), 5 * (n - 6));
    for (int n = 0; n < MOB_ROOK_SIZE; ++n) set(MOB_ROOK + n, 2 * (n - 6), 4 * (n - 6));
    for (int n = 0; n < MOB_QUEEN_SIZE; ++n) set(MOB_QUEEN + n, n - 12, 2 * (n - 12));

    set(BISHOP_PAIR, 30, 50);
    set(ROOK_OPEN, 40, 10);
    set(ROOK_HALF_OPEN, 20, 5);
    set(QUEEN_OPEN, 5, 5);
    set(QUEEN_HALF_OPEN, 3, 3);
    set(ROOK_SEVENTH, 20, 30);
    set(QUEEN_SEVENTH, 10, 20);
    set(KNIGHT_OUTPOST, 25, 15);
    set(BISHOP_OUTPOST, 15, 10);

    const int passed_mg[8] = {0, 5, 10, 15, 30, 50, 80, 0}, passed_eg[8] = {0, 10, 15, 25, 50, 90, 140, 0};
    const int free_eg[8] = {0, 0, 5, 10, 15, 25, 40, 0};
    const int supported_mg[8] = {0, 0, 5, 8, 12, 20, 30, 0}, supported_eg[8] = {0, 0, 5, 10, 15, 25, 40, 0};
    const int own_king[8] = {0, 0, -2, -3, -5, -8, -10, 0}, their_king[8] = {0, 0, 4, 6, 10, 15, 20, 0};
    const int connected_mg[8] = {0, 5, 7, 10, 18, 30, 50, 0}, connected_eg[8] = {0, 3, 5, 8, 15, 25, 40, 0};
    for (int r = 0; r < 8; ++r) {
        set(PASSED + r, passed_mg[r], passed_eg[r]);
        set(PASSED_FREE + r, 0, free_eg[r]);
        set(PASSED_SUPPORTED + r, supported_mg[r], supported_eg[r]);
        set(PASSED_OWN_KING + r, 0, own_king[r]);
        set(PASSED_THEIR_KING + r, 0, their_king[r]);
        set(CONNECTED + r, connected_mg[r], connected_eg[r]);
    }
    set(UNSTOPPABLE, 0, 600);
    set(DOUBLED, -10, -20);
    set(ISOLATED, -10, -15);
    set(BACKWARD, -8, -10);

    // knights, bishops, rooks, queens
    const int attack[4] = {8, 6, 8, 14}, check[4] = {30, 20, 30, 35};
    for (int p = 0; p < 4; ++p) {
        set(KING_ATTACK + p, attack[p], 0);
        set(SAFE_CHECK + p, check[p], 5);
    }
    set(SHIELD_NEAR, 12, 0);
    set(SHIELD_FAR, 6, 0);
    set(SHIELD_MISSING, -15, 0);
    set(STORM_NEAR, -10, 0);
    set(STORM_FAR, -5, 0);
    set(KING_OPEN_FILE, -25, 0);
    set(KING_HALF_OPEN_FILE, -10, 0);

    // attacked knights, bishops, rooks, queens
    const int by_pawn_mg[4] = {45, 45, 60, 70}, by_pawn_eg[4] = {30, 30, 40, 50};
    for (int p = 0; p < 4; ++p) set(THREAT_BY_PAWN + p, by_pawn_mg[p], by_pawn_eg[p]);
    set(THREAT_BY_MINOR, 35, 20);      // on a rook
    set(THREAT_BY_MINOR + 1, 40, 25);  // on a queen
    set(THREAT_BY_ROOK, 40, 20);
    set(HANGING, 25, 15);
    set(MOPUP_EDGE, 0, 10);
    set(MOPUP_CLOSE, 0, 5);
    set(TEMPO, 15, 5);
    return t;
}

}  // namespace meval
