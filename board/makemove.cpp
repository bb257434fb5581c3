#include "board/makemove.h"

#include <cassert>
#include <cstring>

#include "board/bitboard.h"
#include "board/hash.h"
#include "board/validate.h"
#include "eval/tables.h"

undo_record movestack[STACK_SIZE];

namespace {

// What a piece of code x on square q contributes to `material`.
inline int credit(int x, int q) {
    return x > 0 ? value_piece[x + 7] + square_value[x + 7][q] : value_piece[x + 7] - square_value[x + 7][q];
}

// Key of a piece code on a square.
inline uint64_t key_of(int code, int q) {
    return code > 0 ? hashkeys[1][code - 1][q] : hashkeys[0][-code - 1][q];
}

// Castling squares by castling kind (2..5): king start index into `kings`,
// rook start index into `rooks`, king and rook destinations.
struct castle_squares {
    int king_index, rook_index, king_to, rook_to;
};
constexpr castle_squares castle_table[6] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 97, 96}, {0, 0, 93, 94}, {1, 3, 27, 26}, {1, 2, 23, 24},
};

template <int Us>
inline void do_move(move_entry m, position* p) {
    constexpr bool W = Us == WHITE;
    constexpr int U = W ? 1 : 0;  // index of the mover's occupancy set
    const int n = p->stack_ply;
    assert(n + 1 < STACK_SIZE);
    const int from = m.from, to = m.to, type = m.type;
    int* b = p->board;
    const int piece = b[from];
    const int S = b[to];
    undo_record& R = movestack[n + 1];

    p->halfmove_nr += 1;
    p->stack_ply = n + 1;
    ply += 1;
    if (!W) zug_nr += 1;
    if (n == 0) movestack[0].key = p->hash_key;
    p->color = -p->color;

    R.old_material = p->material;
    R.old_fifty = p->fifty;
    R.captured_slot = 0;
    R.code = 0;
    R.lost_rights = 0;
    R.old_ep_field = static_cast<int16_t>(p->ep_field);

    p->piece_count[m.captured + 5] -= 1;
    p->fifty = (S != 0 || piece == Us) ? 0 : p->fifty + 1;
    p->ep_field = 0;

    // castling rights lost by moving the king or a castling rook
    if (piece == 6 * Us) {
        int& km = W ? p->w_king_moved : p->b_king_moved;
        if (km == 0) {
            km = 1;
            const int sm = W ? p->w_short_rook_moved : p->b_short_rook_moved;
            const int lm = W ? p->w_long_rook_moved : p->b_long_rook_moved;
            const int base = W ? 0 : -3;
            // the code names the rook rights that were still open, so that
            // undo gives the king its right back together with them; with no
            // rook right open the king flag alone is recorded (-7, -8), so
            // that undo is exact in every case
            if (sm == 0 && lm == 0) R.code = static_cast<int16_t>(base - 1);
            else if (sm == 0) R.code = static_cast<int16_t>(base - 2);
            else if (lm == 0) R.code = static_cast<int16_t>(base - 3);
            else R.code = static_cast<int16_t>(W ? -7 : -8);
        }
    } else if (piece == 4 * Us && (W ? p->w_king_moved : p->b_king_moved) == 0) {
        int& lm = W ? p->w_long_rook_moved : p->b_long_rook_moved;
        int& sm = W ? p->w_short_rook_moved : p->b_short_rook_moved;
        if (from == rooks[W ? 0 : 2] && lm == 0) {
            lm = 1;
            R.code = static_cast<int16_t>(W ? -3 : -6);
        } else if (from == rooks[W ? 1 : 3] && sm == 0) {
            sm = 1;
            R.code = static_cast<int16_t>(W ? -2 : -5);
        }
    }
    // Capturing a castling rook on its start square removes that right, so that
    // another rook arriving there later cannot castle.
    if (S == -4 * Us && (W ? p->b_king_moved : p->w_king_moved) == 0) {
        int& os = W ? p->b_short_rook_moved : p->w_short_rook_moved;
        int& ol = W ? p->b_long_rook_moved : p->w_long_rook_moved;
        if (to == rooks[W ? 3 : 1] && os == 0) {
            os = 1;
            R.lost_rights = 1;
        } else if (to == rooks[W ? 2 : 0] && ol == 0) {
            ol = 1;
            R.lost_rights = 2;
        }
    }

    uint64_t key = p->hash_key ^ hash_side;
    int material = p->material;
    int* slot = p->slot;
    int* list = p->piece_list;

    if (type == MV_NORMAL) {
        const int s = slot[from];
        R.captured_slot = static_cast<int16_t>(slot[to]);
        list[slot[to]] = 0;  // slot 0 is never used, so clearing it for an empty square is harmless
        slot[to] = s;
        list[s] = to;
        slot[from] = 0;
        b[to] = piece;
        b[from] = 0;
        R.from = static_cast<int16_t>(from);
        R.to = static_cast<int16_t>(to);
        R.captured = static_cast<int16_t>(S);
        material += credit(piece, to) - credit(piece, from);
        key ^= key_of(piece, from) ^ key_of(piece, to);
        const uint64_t ft = bb::square_bit[from] | bb::square_bit[to];
        p->bb[piece + 7] ^= ft;
        p->occ[U] ^= ft;
        if (S != 0) {
            material -= credit(S, to);
            key ^= key_of(S, to);
            p->bb[S + 7] ^= bb::square_bit[to];
            p->occ[1 - U] ^= bb::square_bit[to];
        }
        if (piece == Us && to == from - 20 * Us) p->ep_field = from - 10 * Us;
        if (piece == 6 * Us) (W ? p->w_king : p->b_king) = to;
        list[0] = 0;  // a king has no slot: keep the unused slot 0 clear
    } else if (type <= MV_CASTLE_BQ) {
        const castle_squares& c = castle_table[type];
        const int k0 = kings[c.king_index], r0 = rooks[c.rook_index];
        const int kd = c.king_to, rd = c.rook_to;
        const int s = slot[r0];
        slot[r0] = 0;
        slot[rd] = s;
        list[s] = rd;
        b[k0] = 0;
        b[r0] = 0;
        b[kd] = 6 * Us;
        b[rd] = 4 * Us;
        R.from = static_cast<int16_t>(k0);
        R.to = static_cast<int16_t>(kd);
        R.captured = 0;
        R.code = static_cast<int16_t>(type);
        material += credit(6 * Us, kd) - credit(6 * Us, k0) + credit(4 * Us, rd) - credit(4 * Us, r0);
        key ^= key_of(6 * Us, k0) ^ key_of(6 * Us, kd) ^ key_of(4 * Us, r0) ^ key_of(4 * Us, rd);
        const uint64_t kb = bb::square_bit[k0] ^ bb::square_bit[kd], rb = bb::square_bit[r0] ^ bb::square_bit[rd];
        p->bb[6 * Us + 7] ^= kb;
        p->bb[4 * Us + 7] ^= rb;
        p->occ[U] ^= kb ^ rb;
        (W ? p->w_king : p->b_king) = kd;
        p->fifty = R.old_fifty + 1;  // castling never resets the counter
    } else if (type == MV_EP) {
        const int c = to + 10 * Us;
        R.captured_slot = static_cast<int16_t>(slot[c]);
        list[slot[c]] = 0;
        slot[c] = 0;
        b[c] = 0;
        const int s = slot[from];
        slot[to] = s;
        list[s] = to;
        slot[from] = 0;
        b[to] = Us;
        b[from] = 0;
        R.from = static_cast<int16_t>(from);
        R.to = static_cast<int16_t>(to);
        R.captured = static_cast<int16_t>(-Us);
        R.code = MV_EP;
        material += credit(Us, to) - credit(Us, from) - credit(-Us, c);
        key ^= key_of(Us, from) ^ key_of(Us, to) ^ key_of(-Us, c);
        const uint64_t ft = bb::square_bit[from] | bb::square_bit[to];
        p->bb[Us + 7] ^= ft;
        p->occ[U] ^= ft;
        p->bb[-Us + 7] ^= bb::square_bit[c];
        p->occ[1 - U] ^= bb::square_bit[c];
    } else {
        // promotion: types 7..10 give 5..2, types 17..20 give -5..-2
        const int np = W ? 12 - type : type - 22;
        p->piece_count[Us + 5] -= 1;
        p->piece_count[np + 5] += 1;
        R.from = static_cast<int16_t>(from);
        R.to = static_cast<int16_t>(to);
        R.captured = static_cast<int16_t>(S);
        R.captured_slot = static_cast<int16_t>(slot[to]);
        list[slot[to]] = 0;
        b[from] = 0;
        b[to] = np;
        const int s = slot[from];
        slot[to] = s;
        list[s] = to;
        slot[from] = 0;
        R.code = static_cast<int16_t>(type);
        material += credit(np, to) - credit(Us, from);
        key ^= key_of(np, to) ^ key_of(Us, from);
        p->bb[Us + 7] ^= bb::square_bit[from];
        p->bb[np + 7] ^= bb::square_bit[to];
        p->occ[U] ^= bb::square_bit[from] | bb::square_bit[to];
        if (S != 0) {
            material -= credit(S, to);
            key ^= key_of(S, to);
            p->bb[S + 7] ^= bb::square_bit[to];
            p->occ[1 - U] ^= bb::square_bit[to];
        }
    }
    p->material = material;
    p->hash_key = key;
    R.key = key;
}

}  // namespace

void domove(move_entry move, position* pos) {
    if (pos->color == WHITE)
        do_move<WHITE>(move, pos);
    else
        do_move<BLACK>(move, pos);
    VORN_ASSERT_RECORD(pos);
}

void undomove(position* p) {
    const int n = p->stack_ply;
    assert(n > 0);
    const undo_record& R = movestack[n];
    const int from = R.from, to = R.to, code = R.code;
    int* b = p->board;
    int* slot = p->slot;
    int* list = p->piece_list;

    p->stack_ply = n - 1;
    p->halfmove_nr -= 1;
    ply -= 1;
    p->hash_key = movestack[n - 1].key;
    if (p->color == WHITE) zug_nr -= 1;
    p->color = -p->color;
    const int us = p->color;
    const int U = us == WHITE ? 1 : 0;

    p->piece_count[R.captured + 5] += 1;
    p->fifty = R.old_fifty;
    p->material = R.old_material;
    p->ep_field = R.old_ep_field;

    if (b[to] == 6) p->w_king = from;
    else if (b[to] == -6) p->b_king = from;

    switch (code) {
        case -1: p->w_king_moved = p->w_short_rook_moved = p->w_long_rook_moved = 0; break;
        case -2: p->w_king_moved = p->w_short_rook_moved = 0; break;
        case -3: p->w_king_moved = p->w_long_rook_moved = 0; break;
        case -4: p->b_king_moved = p->b_short_rook_moved = p->b_long_rook_moved = 0; break;
        case -5: p->b_king_moved = p->b_short_rook_moved = 0; break;
        case -6: p->b_king_moved = p->b_long_rook_moved = 0; break;
        case -7: p->w_king_moved = 0; break;
        case -8: p->b_king_moved = 0; break;
        default: break;
    }
    if (R.lost_rights == 1) (us == WHITE ? p->b_short_rook_moved : p->w_short_rook_moved) = 0;
    else if (R.lost_rights == 2) (us == WHITE ? p->b_long_rook_moved : p->w_long_rook_moved) = 0;

    if (code >= MV_CASTLE_WK && code <= MV_CASTLE_BQ) {
        const castle_squares& c = castle_table[code];
        const int k0 = kings[c.king_index], r0 = rooks[c.rook_index];
        const int kd = c.king_to, rd = c.rook_to;
        const int s = slot[rd];
        slot[rd] = 0;
        slot[r0] = s;
        list[s] = r0;
        b[kd] = 0;
        b[rd] = 0;
        b[k0] = 6 * us;
        b[r0] = 4 * us;
        const uint64_t kb = bb::square_bit[k0] ^ bb::square_bit[kd], rb = bb::square_bit[r0] ^ bb::square_bit[rd];
        p->bb[6 * us + 7] ^= kb;
        p->bb[4 * us + 7] ^= rb;
        p->occ[U] ^= kb ^ rb;
        if (us == WHITE) {
            p->w_king = k0;
            p->w_king_moved = 0;
            (code == MV_CASTLE_WK ? p->w_short_rook_moved : p->w_long_rook_moved) = 0;
        } else {
            p->b_king = k0;
            p->b_king_moved = 0;
            (code == MV_CASTLE_BK ? p->b_short_rook_moved : p->b_long_rook_moved) = 0;
        }
    } else if (code == MV_EP) {
        const int s = slot[to];
        slot[from] = s;
        list[s] = from;
        b[from] = us;
        b[to] = 0;
        slot[to] = 0;
        const int c = to + 10 * us;
        b[c] = -us;
        slot[c] = R.captured_slot;
        list[R.captured_slot] = c;
        const uint64_t ft = bb::square_bit[from] | bb::square_bit[to];
        p->bb[us + 7] ^= ft;
        p->occ[U] ^= ft;
        p->bb[-us + 7] ^= bb::square_bit[c];
        p->occ[1 - U] ^= bb::square_bit[c];
    } else if (code >= MV_PROMO_WQ) {
        const int np = b[to];
        p->bb[us + 7] ^= bb::square_bit[from];
        p->bb[np + 7] ^= bb::square_bit[to];
        p->occ[U] ^= bb::square_bit[from] | bb::square_bit[to];
        if (R.captured != 0) {
            p->bb[R.captured + 7] ^= bb::square_bit[to];
            p->occ[1 - U] ^= bb::square_bit[to];
        }
        p->piece_count[np + 5] -= 1;
        p->piece_count[us + 5] += 1;
        b[from] = us;
        const int s = slot[to];
        slot[from] = s;
        list[s] = from;
        slot[to] = R.captured_slot;
        if (R.captured_slot != 0) list[R.captured_slot] = to;
        b[to] = R.captured;
    } else {
        const uint64_t ft = bb::square_bit[from] | bb::square_bit[to];
        p->bb[b[to] + 7] ^= ft;
        p->occ[U] ^= ft;
        if (R.captured != 0) {
            p->bb[R.captured + 7] ^= bb::square_bit[to];
            p->occ[1 - U] ^= bb::square_bit[to];
        }
        b[from] = b[to];
        const int s = slot[to];
        slot[from] = s;
        list[s] = from;
        slot[to] = R.captured_slot;
        if (R.captured_slot != 0) list[R.captured_slot] = to;
        b[to] = R.captured;
        list[0] = 0;
    }
    VORN_ASSERT_RECORD(p);
}

void trim_history(position* pos, int keep) {
    const int n = pos->stack_ply;
    if (keep < 0) keep = 0;
    if (keep >= n) return;
    // entry k holds move k and the key after it; entry n - keep becomes the
    // new set-up entry 0
    std::memmove(&movestack[0], &movestack[n - keep], static_cast<size_t>(keep + 1) * sizeof(undo_record));
    pos->stack_ply = keep;
}
