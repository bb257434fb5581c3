#include "board/makemove.h"

#include <cassert>
#include <cstring>

#include "board/bitboard.h"
#include "board/hash.h"
#include "board/validate.h"
#include "position/tables.h"

namespace {

// Castling squares by castling kind (2..5): king start index into `kings`,
// rook start index into `rooks`, king and rook destinations.
struct castle_squares {
    int king_index, rook_index, king_to, rook_to;
};
constexpr castle_squares castle_table[6] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 97, 96}, {0, 0, 93, 94}, {1, 3, 27, 26}, {1, 2, 23, 24},
};

// Every helper below handles a piece of colour C (1 White, -1 Black), so that
// the tables of its colour are chosen when the code is compiled.

// What a piece of code x on square q contributes to `material`.
template <int C>
inline int credit(const piece_tables* t, int x, int q) {
    return C == WHITE ? t->value[x + 7] + t->square[x + 7][q] : t->value[x + 7] - t->square[x + 7][q];
}

// Key of a piece code on a square.
template <int C>
inline uint64_t key_of(int code, int q) {
    return C == WHITE ? hashkeys[1][code - 1][q] : hashkeys[0][-code - 1][q];
}

// Taking a move back restores the board, the slots, the piece list and the
// square sets piece by piece; key and material come back from the undo record.

// The square sets: a piece `code` appears on or leaves the squares of `bits`.
template <int C>
inline void flip_sets(position* p, int code, uint64_t bits) {
    p->bb[code + 7] ^= bits;
    p->occ[C == WHITE ? 1 : 0] ^= bits;
}

// Puts the piece `code` with slot s on the empty square sq.
template <int C>
inline void place(position* p, int code, int sq, int s) {
    p->board[sq] = code;
    p->slot[sq] = s;
    p->piece_list[s] = sq;
    flip_sets<C>(p, code, bb::bit_of(sq));
}

// Takes the piece `code` off sq; returns its slot, which is left empty.
template <int C>
inline int clear(position* p, int code, int sq) {
    const int s = p->slot[sq];
    p->piece_list[s] = 0;
    p->slot[sq] = 0;
    p->board[sq] = 0;
    flip_sets<C>(p, code, bb::bit_of(sq));
    return s;
}

// Moves the piece `code` with its slot from `from` to the empty square `to`.
template <int C>
inline void relocate(position* p, int code, int from, int to) {
    const int s = p->slot[from];
    p->slot[to] = s;
    p->piece_list[s] = to;
    p->slot[from] = 0;
    p->piece_list[0] = 0;  // a king has no slot: keep the unused slot 0 clear
    p->board[to] = code;
    p->board[from] = 0;
    flip_sets<C>(p, code, bb::bit_of(from) | bb::bit_of(to));
}

// Making a move changes the same and also the key and the material, which
// are gathered here until the move is done so that they stay in registers.
// The counting moves of perft keep neither (Full false): the leaf counter
// reads only the board, the slots and the square sets, and the key and the
// material stand as they were until the move is taken back.
template <bool Full>
struct tally {
    uint64_t key;
    int material;
    const piece_tables* tables;
};

template <int C, bool F>
inline void gain(tally<F>& t, int code, int sq) {
    if constexpr (F) {
        t.key ^= key_of<C>(code, sq);
        t.material += credit<C>(t.tables, code, sq);
    }
}

template <int C, bool F>
inline void lose(tally<F>& t, int code, int sq) {
    if constexpr (F) {
        t.key ^= key_of<C>(code, sq);
        t.material -= credit<C>(t.tables, code, sq);
    }
}

template <int C, bool F>
inline void put_piece(position* p, tally<F>& t, int code, int sq, int s) {
    place<C>(p, code, sq, s);
    gain<C>(t, code, sq);
}

template <int C, bool F>
inline int lift_piece(position* p, tally<F>& t, int code, int sq) {
    lose<C>(t, code, sq);
    return clear<C>(p, code, sq);
}

template <int C, bool F>
inline void move_piece(position* p, tally<F>& t, int code, int from, int to) {
    relocate<C>(p, code, from, to);
    lose<C>(t, code, from);
    gain<C>(t, code, to);
}

// Castling of kind 2..5 by colour Us, made (Do) or taken back; t takes the
// change of key and material when it is made and is unused otherwise.
template <bool Do, int Us, bool F>
inline void castle(position* p, int kind, tally<F>* t) {
    constexpr int king = KING * Us, rook = ROOK * Us;
    const castle_squares& c = castle_table[kind];
    const int k0 = p->castle_kings[c.king_index], r0 = p->castle_rooks[c.rook_index];
    const int king_from = Do ? k0 : c.king_to, king_to = Do ? c.king_to : k0;
    const int rook_from = Do ? r0 : c.rook_to, rook_to = Do ? c.rook_to : r0;
    // Both pieces leave before either lands: in Chess960 the king or the rook
    // may start on its own destination or on the other's. The king has no slot.
    p->board[king_from] = 0;
    const int s = clear<Us>(p, rook, rook_from);
    p->board[king_to] = king;
    place<Us>(p, rook, rook_to, s);
    flip_sets<Us>(p, king, bb::bit_of(king_from) ^ bb::bit_of(king_to));
    (Us == WHITE ? p->w_king : p->b_king) = king_to;
    if constexpr (Do) {
        lose<Us>(*t, king, king_from);
        gain<Us>(*t, king, king_to);
        lose<Us>(*t, rook, rook_from);
        gain<Us>(*t, rook, rook_to);
    }
}

// The castling rights a move of colour Us takes away, noted in R for undo:
// moving the king or a castling rook, or capturing the opponent's castling
// rook on its start square (so that another rook arriving there later
// cannot castle).
template <int Us>
inline void take_rights(position* p, undo_record& R, int piece, int from, int to, int captured) {
    constexpr bool W = Us == WHITE;
    if (piece == 6 * Us) {
        int& km = W ? p->w_no_castling : p->b_no_castling;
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
    } else if (piece == 4 * Us && (W ? p->w_no_castling : p->b_no_castling) == 0) {
        int& lm = W ? p->w_long_rook_moved : p->b_long_rook_moved;
        int& sm = W ? p->w_short_rook_moved : p->b_short_rook_moved;
        if (from == p->castle_rooks[W ? 0 : 2] && lm == 0) {
            lm = 1;
            R.code = static_cast<int16_t>(W ? -3 : -6);
        } else if (from == p->castle_rooks[W ? 1 : 3] && sm == 0) {
            sm = 1;
            R.code = static_cast<int16_t>(W ? -2 : -5);
        }
    }
    if (captured == -4 * Us && (W ? p->b_no_castling : p->w_no_castling) == 0) {
        int& os = W ? p->b_short_rook_moved : p->w_short_rook_moved;
        int& ol = W ? p->b_long_rook_moved : p->w_long_rook_moved;
        if (to == p->castle_rooks[W ? 3 : 1] && os == 0) {
            os = 1;
            R.lost_rights = 1;
        } else if (to == p->castle_rooks[W ? 2 : 0] && ol == 0) {
            ol = 1;
            R.lost_rights = 2;
        }
    }
}

// Gives back the castling rights that the move of colour Us in R took away.
template <int Us>
inline void give_back_rights(position* p, const undo_record& R) {
    switch (R.code) {
        case -1: p->w_no_castling = p->w_short_rook_moved = p->w_long_rook_moved = 0; break;
        case -2: p->w_no_castling = p->w_short_rook_moved = 0; break;
        case -3: p->w_no_castling = p->w_long_rook_moved = 0; break;
        case -4: p->b_no_castling = p->b_short_rook_moved = p->b_long_rook_moved = 0; break;
        case -5: p->b_no_castling = p->b_short_rook_moved = 0; break;
        case -6: p->b_no_castling = p->b_long_rook_moved = 0; break;
        case -7: p->w_no_castling = 0; break;
        case -8: p->b_no_castling = 0; break;
        case MV_CASTLE_WK: p->w_no_castling = p->w_short_rook_moved = 0; break;
        case MV_CASTLE_WQ: p->w_no_castling = p->w_long_rook_moved = 0; break;
        case MV_CASTLE_BK: p->b_no_castling = p->b_short_rook_moved = 0; break;
        case MV_CASTLE_BQ: p->b_no_castling = p->b_long_rook_moved = 0; break;
        default: break;
    }
    constexpr bool W = Us == WHITE;
    if (R.lost_rights == 1) (W ? p->b_short_rook_moved : p->w_short_rook_moved) = 0;
    else if (R.lost_rights == 2) (W ? p->b_long_rook_moved : p->w_long_rook_moved) = 0;
}

template <int Us, bool Full>
inline void do_move(move_entry m, position* p) {
    constexpr bool W = Us == WHITE;
    const int n = p->stack_ply;
    assert(n + 1 < STACK_SIZE);
    const int from = m.from, to = m.to, type = m.type;
    const int piece = p->board[from];
    const int S = p->board[to];
    undo_record& R = p->record[n + 1];

    p->halfmove_nr += 1;
    p->stack_ply = n + 1;
    p->ply += 1;
    if (Full && n == 0) p->record[0].key = p->hash_key;
    p->color = -p->color;

    R.from = static_cast<int16_t>(from);
    R.to = static_cast<int16_t>(to);
    R.captured = static_cast<int16_t>(S);
    if constexpr (Full) R.old_material = p->material;
    R.old_fifty = p->fifty;
    R.captured_slot = 0;
    R.code = 0;
    R.lost_rights = 0;
    R.old_ep_square = static_cast<int16_t>(p->ep_square);

    if constexpr (Full) p->piece_count[m.captured + 5] -= 1;
    p->fifty = (S != 0 || piece == Us) ? 0 : p->fifty + 1;
    p->ep_square = 0;
    take_rights<Us>(p, R, piece, from, to, S);

    tally<Full> t{p->hash_key ^ hash_side, p->material, p->tables};
    if (type == MV_NORMAL) {
        if (S != 0) R.captured_slot = static_cast<int16_t>(lift_piece<-Us>(p, t, S, to));
        move_piece<Us>(p, t, piece, from, to);
        if (piece == Us && to == from - 20 * Us) p->ep_square = from - 10 * Us;
        if (piece == 6 * Us) (W ? p->w_king : p->b_king) = to;
    } else if (type <= MV_CASTLE_BQ) {
        // the move's own squares may be the king's or the rook's (Chess960):
        // undo works from the king's
        const castle_squares& c = castle_table[type];
        castle<true, Us>(p, type, &t);
        R.from = static_cast<int16_t>(p->castle_kings[c.king_index]);
        R.to = static_cast<int16_t>(c.king_to);
        R.captured = 0;
        R.code = static_cast<int16_t>(type);
        p->fifty = R.old_fifty + 1;  // castling never resets the counter
    } else if (type == MV_EP) {
        R.captured_slot = static_cast<int16_t>(lift_piece<-Us>(p, t, -Us, to + 10 * Us));
        move_piece<Us>(p, t, Us, from, to);
        R.captured = static_cast<int16_t>(-Us);
        R.code = MV_EP;
    } else {
        // promotion: types 7..10 give 5..2, types 17..20 give -5..-2
        const int np = W ? 12 - type : type - 22;
        if constexpr (Full) {
            p->piece_count[Us + 5] -= 1;
            p->piece_count[np + 5] += 1;
        }
        if (S != 0) R.captured_slot = static_cast<int16_t>(lift_piece<-Us>(p, t, S, to));
        put_piece<Us>(p, t, np, to, lift_piece<Us>(p, t, Us, from));
        R.code = static_cast<int16_t>(type);
    }
    if constexpr (Full) {
        p->material = t.material;
        p->hash_key = t.key;
        R.key = t.key;
    }
}

// Takes back the last move, made by colour Us (with Full as it was made).
template <int Us, bool Full>
inline void undo_move(position* p) {
    const int n = p->stack_ply;
    assert(n > 0);
    const undo_record& R = p->record[n];
    const int from = R.from, to = R.to, code = R.code;
    const int* b = p->board;

    p->stack_ply = n - 1;
    p->halfmove_nr -= 1;
    p->ply -= 1;
    if constexpr (Full) p->hash_key = p->record[n - 1].key;
    p->color = Us;

    if constexpr (Full) {
        p->piece_count[R.captured + 5] += 1;
        p->material = R.old_material;
    }
    p->fifty = R.old_fifty;
    p->ep_square = R.old_ep_square;
    if (b[to] == 6 * Us) (Us == WHITE ? p->w_king : p->b_king) = from;
    if (R.code != 0 || R.lost_rights != 0) give_back_rights<Us>(p, R);

    if (code >= MV_CASTLE_WK && code <= MV_CASTLE_BQ) {
        castle<false, Us, Full>(p, code, nullptr);
    } else if (code == MV_EP) {
        relocate<Us>(p, Us, to, from);
        place<-Us>(p, -Us, to + 10 * Us, R.captured_slot);
    } else {
        if (code >= MV_PROMO_WQ) {
            const int np = b[to];
            if constexpr (Full) {
                p->piece_count[np + 5] -= 1;
                p->piece_count[Us + 5] += 1;
            }
            place<Us>(p, Us, from, clear<Us>(p, np, to));
        } else {
            relocate<Us>(p, b[to], to, from);
        }
        if (R.captured != 0) place<-Us>(p, R.captured, to, R.captured_slot);
    }
}

}  // namespace

void domove(move_entry move, position* pos) {
    if (pos->color == WHITE)
        do_move<WHITE, true>(move, pos);
    else
        do_move<BLACK, true>(move, pos);
    VORN_ASSERT_RECORD(pos);
}

void undomove(position* pos) {
    // the side to move now is the one that did not make the last move
    if (pos->color == WHITE)
        undo_move<BLACK, true>(pos);
    else
        undo_move<WHITE, true>(pos);
    VORN_ASSERT_RECORD(pos);
}

void domove_counting(move_entry move, position* pos) {
    if (pos->color == WHITE)
        do_move<WHITE, false>(move, pos);
    else
        do_move<BLACK, false>(move, pos);
}

// No record check here: under the counting moves still made below this one
// the key, the material and the piece counts are not the board's.
void undomove_counting(position* pos) {
    if (pos->color == WHITE)
        undo_move<BLACK, false>(pos);
    else
        undo_move<WHITE, false>(pos);
}

void trim_history(position* pos, int keep) {
    const int n = pos->stack_ply;
    if (keep < 0) keep = 0;
    if (keep >= n) return;
    // entry k holds move k and the key after it; entry n - keep becomes the
    // new set-up entry 0
    std::memmove(&pos->record[0], &pos->record[n - keep], static_cast<size_t>(keep + 1) * sizeof(undo_record));
    pos->stack_ply = keep;
}
