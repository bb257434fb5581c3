// Check tests on the square sets, for the modern search.
#pragma once

#include "board/bitboard.h"
#include "position/data.h"

// The king of colour us is attacked.
inline bool king_in_danger(const position* p, int us) {
    const int them = -us;
    const int k = bb::index_of(us == WHITE ? p->w_king : p->b_king);
    const uint64_t* s = p->bb + 7;
    if ((bb::knight_attacks[k] & s[KNIGHT * them]) | (bb::king_attacks[k] & s[KING * them]) |
        (bb::pawn_attacks[us == WHITE ? 1 : 0][k] & s[PAWN * them]))
        return true;
    const uint64_t occ = p->occ[0] | p->occ[1];
    const uint64_t queens = s[QUEEN * them];
    return (bb::rook_attacks(k, occ) & (s[ROOK * them] | queens)) != 0 ||
           (bb::bishop_attacks(k, occ) & (s[BISHOP * them] | queens)) != 0;
}

// The side to move is in check.
inline bool in_check_now(const position* p) { return king_in_danger(p, p->color); }

// The side that just moved left its own king attacked.
inline bool mover_exposed(const position* p) { return king_in_danger(p, -p->color); }
