// Check tests on the square sets: the modern search's, and the one the
// Classic search keeps a compiled-in copy of (search/classic/search.cpp).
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

// Move m of the side to move puts the enemy king in check by the piece that
// moves (discovered checks and castling are not seen): a look before the
// move is made, for the pruning that spares checks.
inline bool gives_direct_check(const position* p, const move_entry& m) {
    const int us = p->color;
    const int k = bb::index_of(us == WHITE ? p->b_king : p->w_king);
    const int to = bb::index_of(m.to);
    int kind = p->board[m.from] * us;
    if (m.type >= MV_PROMO_WQ) kind = m.type <= MV_PROMO_WN ? 12 - m.type : 22 - m.type;
    const uint64_t king = 1ULL << k;
    const uint64_t occ = (p->occ[0] | p->occ[1]) ^ (1ULL << bb::index_of(m.from));
    switch (kind) {
        case PAWN: return (bb::pawn_attacks[us == WHITE ? 1 : 0][to] & king) != 0;
        case KNIGHT: return (bb::knight_attacks[to] & king) != 0;
        case BISHOP: return (bb::bishop_attacks(to, occ) & king) != 0;
        case ROOK: return (bb::rook_attacks(to, occ) & king) != 0;
        case QUEEN: return ((bb::bishop_attacks(to, occ) | bb::rook_attacks(to, occ)) & king) != 0;
        default: return false;
    }
}
