/*
 * Decides whether a move's exchange reaches a threshold without computing the exact gain. Two
 * quick bounds come first; what they leave open is played out on a copy of the occupancy, so the
 * board stays untouched. The attackers of both colours are gathered once, and sliders join as the
 * lines before them open.
 */
#include "search/modern/exchange.h"

#include "board/bitboard.h"

namespace {

// Every piece of either colour that attacks square i with the board's pieces
// standing on occ.
uint64_t attackers_of(const position* pos, int i, uint64_t occ) {
    const uint64_t* s = pos->bb + 7;
    const uint64_t rooks = s[ROOK] | s[-ROOK] | s[QUEEN] | s[-QUEEN];
    const uint64_t bishops = s[BISHOP] | s[-BISHOP] | s[QUEEN] | s[-QUEEN];
    return (bb::pawn_attacks[0][i] & s[PAWN]) | (bb::pawn_attacks[1][i] & s[-PAWN]) |
           (bb::knight_attacks[i] & (s[KNIGHT] | s[-KNIGHT])) | (bb::king_attacks[i] & (s[KING] | s[-KING])) |
           (bb::rook_attacks(i, occ) & rooks) | (bb::bishop_attacks(i, occ) & bishops);
}

}  // namespace

bool see_at_least(const position* pos, const move_entry& m, int threshold) {
    // castling exchanges nothing
    if (m.type >= MV_CASTLE_WK && m.type <= MV_CASTLE_BQ) return threshold <= 0;
    const int from = bb::index_of(m.from), to = bb::index_of(m.to);
    const int promo = promotion_kind(m);
    int swap = exchange_value(m.captured) + (promo != 0 ? EXCHANGE_VALUE[promo] - EXCHANGE_VALUE[PAWN] : 0) - threshold;
    if (swap < 0) return false;
    // Now swap is what the mover misses the threshold by if its piece falls for nothing. Pawn
    // takes pawn at threshold 0 gives 100 - 100 = 0, so defenders need no look.
    swap = (promo != 0 ? EXCHANGE_VALUE[promo] : exchange_value(pos->board[m.from])) - swap;
    if (swap <= 0) return true;

    const uint64_t* s = pos->bb + 7;
    uint64_t occ = (pos->occ[0] | pos->occ[1]) ^ (1ULL << from) ^ (1ULL << to);
    if (m.type == MV_EP) occ ^= 1ULL << bb::index_of(m.to + 10 * pos->color);
    uint64_t attackers = attackers_of(pos, to, occ) & occ;
    int side = pos->color;  // the side that just took
    int result = 1;
    const uint64_t straight = s[ROOK] | s[-ROOK] | s[QUEEN] | s[-QUEEN];
    const uint64_t diagonal = s[BISHOP] | s[-BISHOP] | s[QUEEN] | s[-QUEEN];
    for (;;) {
        side = -side;
        attackers &= occ;
        const uint64_t mine = attackers & pos->occ[side == WHITE ? 1 : 0];
        if (mine == 0) break;
        result ^= 1;
        // the least valuable attacker takes; sliders behind it join in
        int kind = PAWN;
        uint64_t pick = 0;
        for (; kind <= KING; ++kind) {
            pick = mine & s[kind * side];
            if (pick != 0) break;
        }
        if (kind == KING) {
            // the king may take only when nothing takes back
            return (attackers & pos->occ[side == WHITE ? 0 : 1]) != 0 ? (result ^ 1) != 0 : result != 0;
        }
        swap = EXCHANGE_VALUE[kind] - swap;
        // Comparing with result gives a tie to the mover. Rook takes a pawn guarded by a pawn at
        // threshold 0: swap is 400, then 100 - 400 = -300, below result 0, so the answer is false.
        if (swap < result) break;
        occ ^= pick & (0 - pick);
        // A knight never stands on a line to the target, so it uncovers nothing. Sliders already
        // spent may come back here; the mask with occ drops them.
        if (kind == PAWN || kind == BISHOP || kind == QUEEN) attackers |= bb::bishop_attacks(to, occ) & diagonal;
        if (kind == ROOK || kind == QUEEN) attackers |= bb::rook_attacks(to, occ) & straight;
    }
    return result != 0;
}
