#include "board/captures.h"

#include "board/bitboard.h"

namespace {

// True when code is a piece of the side other than Us (never empty or border).
template <int Us>
constexpr bool is_enemy(int code) {
    if constexpr (Us == WHITE)
        return code < 0;
    else
        return code > 0 && code != BORDER;
}

// Appends one move to the list.
inline void add(move_entry* list, int& n, int from, int to, int captured, int type) {
    list[n++] = move_entry{static_cast<int16_t>(from), static_cast<int16_t>(to), static_cast<int16_t>(captured), 0,
                           static_cast<int16_t>(type)};
}

// A capture on `to` when an enemy stands there.
template <int Us>
inline void capture_on(const int* b, move_entry* list, int& n, int from, int to, int type) {
    if (is_enemy<Us>(b[to])) add(list, n, from, to, b[to], type);
}

// For every direction, a capture of the first piece met when it is an enemy.
template <int Us>
inline void slider(const int* b, move_entry* list, int& n, int from, const int* dirs, int ndirs) {
    for (int i = 0; i < ndirs; ++i) {
        int t = from + dirs[i];
        while (b[t] == EMPTY) t += dirs[i];
        capture_on<Us>(b, list, n, from, t, MV_NORMAL);
    }
}

// The pawn moves the quiescence search wants: queen promotions from the last
// rank but one, captures and en passant elsewhere.
template <int Us>
inline void pawn(const position* pos, move_entry* list, int& n, int s) {
    constexpr bool W = Us == WHITE;
    constexpr int up = W ? -10 : 10;
    // the two capture steps in the order they are tried
    constexpr int cap1 = W ? -9 : 9, cap2 = W ? -11 : 11;
    constexpr int promo = W ? MV_PROMO_WQ : MV_PROMO_BQ;
    const int* b = pos->board;
    const bool before_last = W ? (s >= 31 && s <= 38) : (s >= 81 && s <= 88);
    const bool elsewhere = W ? s >= 41 : s <= 78;

    if (before_last) {
        if (b[s + up] == EMPTY) add(list, n, s, s + up, EMPTY, promo);
        capture_on<Us>(b, list, n, s, s + cap1, promo);
        capture_on<Us>(b, list, n, s, s + cap2, promo);
    } else if (elsewhere) {
        // nothing to take: no enemy on either capture square and no en
        // passant square (0 when there is none, never a capture square)
        if ((bb::pawn_attacks[W ? 1 : 0][bb::index_of(s)] & pos->occ[W ? 0 : 1]) == 0 && pos->ep_square == 0) return;
        // en passant lands on the sixth rank for White, the third for Black
        auto en_passant = [&](int to) {
            const bool right_rank = W ? to <= 48 : to > 70;
            if (to == pos->ep_square && b[to] == EMPTY && right_rank) add(list, n, s, to, -Us, MV_EP);
        };
        capture_on<Us>(b, list, n, s, s + cap1, MV_NORMAL);
        en_passant(s + cap1);
        capture_on<Us>(b, list, n, s, s + cap2, MV_NORMAL);
        en_passant(s + cap2);
    }
}

// The capture generator of one colour.
template <int Us>
int captures(const position* pos, move_entry* list) {
    constexpr bool W = Us == WHITE;
    const int* b = pos->board;
    int n = 0;

    // The square sets answer first whether a piece attacks any enemy at all;
    // most pieces attack none, and their squares need not be walked. A piece
    // that does is walked ray by ray in the generator's direction order, so
    // the captures come out in the same order as from a walk of every piece.
    const uint64_t them = pos->occ[W ? 0 : 1], all = pos->occ[0] | pos->occ[1];

    // king captures
    const int k = W ? pos->w_king : pos->b_king;
    if (bb::king_attacks[bb::index_of(k)] & them)
        for (int step : king_offsets) capture_on<Us>(b, list, n, k, k + step, MV_NORMAL);

    // the other pieces in slot order
    const int first = W ? W_FIRST_SLOT : B_FIRST_SLOT;
    const int last = W ? W_LAST_SLOT : B_LAST_SLOT;
    for (int slot = first; slot <= last; ++slot) {
        const int s = pos->piece_list[slot];
        if (s == 0) continue;
        switch (b[s] * Us) {
            case PAWN:
                pawn<Us>(pos, list, n, s);
                break;
            case KNIGHT:
                if (bb::knight_attacks[bb::index_of(s)] & them)
                    for (int step : knight_offsets) capture_on<Us>(b, list, n, s, s + step, MV_NORMAL);
                break;
            case BISHOP:
                if (bb::bishop_attacks(bb::index_of(s), all) & them) slider<Us>(b, list, n, s, bishop_offsets, 4);
                break;
            case ROOK:
                if (bb::rook_attacks(bb::index_of(s), all) & them) slider<Us>(b, list, n, s, rook_offsets, 4);
                break;
            case QUEEN:
                if ((bb::rook_attacks(bb::index_of(s), all) | bb::bishop_attacks(bb::index_of(s), all)) & them)
                    slider<Us>(b, list, n, s, queen_offsets, 8);
                break;
            default:
                break;
        }
    }
    return n;
}

}  // namespace

// Dispatches to the generator of the side to move.
int makepseudocaptures(const position* pos, move_entry* list) {
    return pos->color == WHITE ? captures<WHITE>(pos, list) : captures<BLACK>(pos, list);
}
