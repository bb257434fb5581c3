/*
 * Recomputes from the board what a position record stores redundantly and reports the first
 * difference as text. The board's codes are checked first, because later steps use them as array
 * indexes. The piece list is then followed from slot to square and from square to slot, and the
 * tallies of the second pass are compared with the stored counts, kings and sets.
 */
#include "board/validate.h"

#include <cstdio>

#include "board/bitboard.h"

namespace {

bool playing(int sq) { return sq >= 21 && sq <= 98 && sq % 10 >= 1 && sq % 10 <= 8; }

std::string fault(const char* what, int a, int b) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (%d, %d)", what, a, b);
    return text;
}

}  // namespace

std::string record_problem(const position* p) {
    const int* b = p->board;
    for (int sq = 0; sq < 120; ++sq) {
        if (!playing(sq) && b[sq] != BORDER) return fault("border square holds a piece", sq, b[sq]);
        if (playing(sq) && (b[sq] < -6 || b[sq] > 6)) return fault("square holds no piece code", sq, b[sq]);
    }
    if (p->piece_list[0] != 0) return fault("slot 0 is used", 0, p->piece_list[0]);
    for (int s = 1; s <= 30; ++s) {
        const int q = p->piece_list[s];
        if (q == 0) continue;
        if (!playing(q)) return fault("slot names a square off the board", s, q);
        // Slots 1 to 15 are White's and 16 to 30 Black's; negating Black's code lets one range
        // test serve both. Kings, code 6, may not be listed.
        const int own = s <= 15 ? b[q] : -b[q];
        if (p->slot[q] != s || own < 1 || own > 5) return fault("slot and square disagree", s, q);
    }
    int counts[11] = {};
    int w_kings = 0, b_kings = 0;
    uint64_t sets[15] = {}, occ[2] = {};
    for (int sq = 0; sq < 120; ++sq) {
        const int code = playing(sq) ? b[sq] : BORDER;
        if (code != 0 && code >= -5 && code <= 5) {
            ++counts[code + 5];
            const int s = p->slot[sq];
            const bool range = code > 0 ? (s >= 1 && s <= 15) : (s >= 16 && s <= 30);
            if (!range || p->piece_list[s] != sq) return fault("piece without its slot", sq, s);
        } else if (p->slot[sq] != 0) {
            // Kings, empty squares and the border must have slot 0.
            return fault("slot on a square without a listed piece", sq, p->slot[sq]);
        }
        w_kings += code == 6;
        b_kings += code == -6;
        if (playing(sq) && code != 0) {
            // Codes -6 to 6 land on indexes 1 to 13. Indexes 0, 7 and 14 stay empty, so the
            // record's sets there must be empty too.
            sets[code + 7] |= bb::bit_of(sq);
            occ[code > 0 ? 1 : 0] |= bb::bit_of(sq);
        }
    }
    for (int i = 0; i < 11; ++i)
        if (i != 5 && counts[i] != p->piece_count[i]) return fault("piece count differs from the board", i - 5, p->piece_count[i]);
    // With exactly one king a side, a stored square that holds the king's code must be the right
    // one.
    if (w_kings != 1 || b_kings != 1) return fault("kings on the board", w_kings, b_kings);
    if (b[p->w_king] != 6) return fault("White king square", p->w_king, b[p->w_king]);
    if (b[p->b_king] != -6) return fault("Black king square", p->b_king, b[p->b_king]);
    for (int i = 0; i < 15; ++i)
        if (sets[i] != p->bb[i]) return fault("square set differs from the board", i - 7, 0);
    if (occ[0] != p->occ[0] || occ[1] != p->occ[1]) return fault("occupancy sets differ from the board", 0, 0);
    return {};
}
