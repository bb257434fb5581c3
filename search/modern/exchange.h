// Static exchange evaluation on the square sets: does a move win at least
// a given amount once every capture on its target square has been played
// out, each side taking with its least valuable piece and free to stop?
#pragma once

#include "board/movegen.h"
#include "position/data.h"

// Exchange values in centipawns by piece kind 1..6 (the king counts as more
// than everything else together).
constexpr int EXCHANGE_VALUE[7] = {0, 100, 300, 300, 500, 900, 20000};

// The exchange value of a piece code of either colour; 0 for an empty square.
inline int exchange_value(int code) { return EXCHANGE_VALUE[code < 0 ? -code : code]; }

// The piece a promotion move makes (kind 2..5), 0 for any other move.
inline int promotion_kind(const move_entry& m) {
    if (m.type >= MV_PROMO_WQ && m.type <= MV_PROMO_WN) return 12 - m.type;
    if (m.type >= MV_PROMO_BQ && m.type <= MV_PROMO_BN) return 22 - m.type;
    return 0;
}

// True when move m of the side to move gains at least `threshold`
// centipawns by exchange on its target square.
bool see_at_least(const position* pos, const move_entry& m, int threshold);
