// The body of the legal move generator, shared by the list writer
// (makemovelist) and the leaf counter (count_legal_moves) so that both apply
// exactly the same rules in exactly the same order. A sink receives the moves:
// one writes them into a list, the other only counts them.
//
// Legality: king steps, castling and en-passant captures are always tested.
// Other moves need a test only when the side is in check or the piece is
// pinned. Pins are found once per node by walking the eight rays from the
// king; a pinned slider keeps exactly the moves along its pin line, which is
// what the per-move test would leave. Pinned pawns and every move while in
// check go through the small legality tests.
#pragma once

#include "board/movegen.h"
#include "board/testmove.h"

namespace gen {

// Writes moves into a list.
struct list_sink {
    move_entry* list;
    int n = 0;
    void add(int from, int to, int captured, int type) {
        list[n++] = move_entry{static_cast<int16_t>(from), static_cast<int16_t>(to),
                               static_cast<int16_t>(captured), 0, static_cast<int16_t>(type)};
    }
    // The four promotions of one pawn move: queen, rook, bishop, knight.
    template <int Us>
    void add_promotions(int from, int to, int captured) {
        constexpr int first = Us == WHITE ? MV_PROMO_WQ : MV_PROMO_BQ;
        for (int i = 0; i < 4; ++i) add(from, to, captured, first + i);
    }
};

// Counts moves without writing them.
struct count_sink {
    int n = 0;
    void add(int, int, int, int) { ++n; }
    template <int Us>
    void add_promotions(int, int, int) { n += 4; }
};

// is_target[Us == WHITE][code + 7]: the square is empty or holds an enemy piece.
// is_enemy likewise for an enemy piece only. The border (7) is neither.
inline constexpr unsigned char is_target[2][15] = {
    // Black to move: empty or White
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},
    // White to move: empty or Black
    {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
};
inline constexpr unsigned char is_enemy[2][15] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0},
    {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
};

template <int Us>
inline bool target(int code) { return is_target[Us == WHITE][code + 7]; }
template <int Us>
inline bool enemy(int code) { return is_enemy[Us == WHITE][code + 7]; }

// Castling, king side first, by the standard or the Chess960 rules.
template <int Us, class Sink>
inline void castling(position* pos, Sink& out) {
    constexpr bool W = Us == WHITE;
    const int* b = pos->board;
    if ((W ? pos->w_king_moved : pos->b_king_moved) != 0) return;
    const int short_moved = W ? pos->w_short_rook_moved : pos->b_short_rook_moved;
    const int long_moved = W ? pos->w_long_rook_moved : pos->b_long_rook_moved;
    constexpr int type_short = W ? MV_CASTLE_WK : MV_CASTLE_BK;
    constexpr int type_long = W ? MV_CASTLE_WQ : MV_CASTLE_BQ;
    constexpr int rook = 4 * Us;
    const int king = W ? pos->w_king : pos->b_king;

    if (UCI_Chess960) {
        const int rs = rooks[W ? 1 : 3], rl = rooks[W ? 0 : 2];
        if (short_moved == 0 && b[rs] == rook && t_mv_R_s<Us>(pos)) out.add(king, rs, 0, type_short);
        if (long_moved == 0 && b[rl] == rook && t_mv_R_l<Us>(pos)) out.add(king, rl, 0, type_long);
        return;
    }
    constexpr int base = W ? 90 : 20;  // square of file 0 on the back rank
    constexpr int e = base + 5, f = base + 6, g = base + 7, h = base + 8;
    constexpr int a = base + 1, bb = base + 2, c = base + 3, d = base + 4;
    if (b[f] == 0 && b[g] == 0 && b[h] == rook && short_moved == 0 &&
        !t_mv_k<Us>(pos, king, f) && !t_mv_k<Us>(pos, king, g))
        out.add(e, g, 0, type_short);
    if (b[bb] == 0 && b[c] == 0 && b[d] == 0 && b[a] == rook && long_moved == 0 &&
        !t_mv_k<Us>(pos, king, d) && !t_mv_k<Us>(pos, king, c))
        out.add(e, c, 0, type_long);
}

// Moves of a pawn on square s. `tested` asks for the legality test of every move.
template <int Us, class Sink>
inline void pawn_moves(position* pos, Sink& out, int s, bool tested) {
    constexpr bool W = Us == WHITE;
    constexpr int fwd = W ? -10 : 10, cap1 = W ? -9 : 9, cap2 = W ? -11 : 11;
    int* b = pos->board;
    const bool on_promo_rank = W ? (s >= 31 && s <= 38) : (s >= 81 && s <= 88);

    if (on_promo_rank) {
        const int t0 = s + fwd, t1 = s + cap1, t2 = s + cap2;
        if (b[t0] == 0 && !(tested && t_mv_B<Us>(pos, s, t0))) out.template add_promotions<Us>(s, t0, 0);
        if (enemy<Us>(b[t1]) && !(tested && t_mv_B<Us>(pos, s, t1))) out.template add_promotions<Us>(s, t1, b[t1]);
        if (enemy<Us>(b[t2]) && !(tested && t_mv_B<Us>(pos, s, t2))) out.template add_promotions<Us>(s, t2, b[t2]);
        return;
    }
    if (W ? s < 41 : s > 78) return;

    const int ep = pos->ep_field;
    const bool ep_rank_ok = W ? ep <= 48 : ep > 70;
    const int t0 = s + fwd;
    if (b[t0] == 0) {
        if (!(tested && t_mv_B<Us>(pos, s, t0))) out.add(s, t0, 0, MV_NORMAL);
        const bool second_rank = W ? s > 80 : s <= 38;
        if (second_rank && b[t0 + fwd] == 0 && !(tested && t_mv_B<Us>(pos, s, t0 + fwd)))
            out.add(s, t0 + fwd, 0, MV_NORMAL);
    }
    for (const int t : {s + cap1, s + cap2}) {
        if (enemy<Us>(b[t])) {
            if (!(tested && t_mv_B<Us>(pos, s, t))) out.add(s, t, b[t], MV_NORMAL);
        } else if (t == ep && b[t] == 0 && ep_rank_ok && !t_mv_B<Us>(pos, s, t)) {
            out.add(s, t, -Us, MV_EP);
        }
    }
}

// Knight jumps from s, in the order of mv_s.
template <int Us, class Sink>
inline void knight_moves(position* pos, Sink& out, int s, bool tested) {
    const int* b = pos->board;
    for (const int d : {19, -19, 8, -8, 12, -12, 21, -21}) {
        const int t = s + d;
        if (target<Us>(b[t]) && !(tested && t_mv_p<Us>(pos, s, t))) out.add(s, t, b[t], MV_NORMAL);
    }
}

// Slider moves from s along the given directions, nearest squares first and
// the capture last. pin_dir != 0 keeps only the directions along the pin line.
template <int Us, class Sink, int N>
inline void slider_moves(position* pos, Sink& out, int s, const int (&dirs)[N], bool tested, int pin_dir) {
    const int* b = pos->board;
    for (const int d : dirs) {
        if (pin_dir != 0 && d != pin_dir && d != -pin_dir) continue;
        int t = s + d;
        while (b[t] == 0) {
            if (!(tested && t_mv_p<Us>(pos, s, t))) out.add(s, t, 0, MV_NORMAL);
            t += d;
        }
        if (enemy<Us>(b[t]) && !(tested && t_mv_p<Us>(pos, s, t))) out.add(s, t, b[t], MV_NORMAL);
    }
}

inline constexpr int dirs_b[4] = {9, -9, 11, -11};
inline constexpr int dirs_r[4] = {1, -1, 10, -10};
inline constexpr int dirs_q[8] = {1, -1, 9, 10, 11, -9, -10, -11};

// Marks, by piece-list slot, every own piece pinned against the king with the
// direction from the king towards it.
template <int Us>
inline void find_pins(const position* pos, int king, signed char* pin) {
    const int* b = pos->board;
    for (const int d : {1, -1, 10, -10, 9, -9, 11, -11}) {
        const bool straight = d == 1 || d == -1 || d == 10 || d == -10;
        int t = king + d;
        while (b[t] == 0) t += d;
        const int own = b[t] * Us;
        if (own < 1 || own > 5) continue;
        const int q = t;
        t += d;
        while (b[t] == 0) t += d;
        const int them = -b[t] * Us;
        if (them == 5 || them == (straight ? 4 : 3)) pin[pos->slot[q]] = static_cast<signed char>(d);
    }
}

// All legal moves of side Us, in the generator's fixed order.
template <int Us, class Sink>
inline void generate(position* pos, Sink& out) {
    constexpr bool W = Us == WHITE;
    int* b = pos->board;
    const int king = W ? pos->w_king : pos->b_king;
    const bool in_check = attacked_by<-Us>(b, king);

    if (!in_check) castling<Us>(pos, out);

    for (const int d : {1, -1, 10, -10, 9, -9, 11, -11}) {
        const int t = king + d;
        const int code = b[t];
        if (target<Us>(code) && !t_mv_k<Us>(pos, king, t)) out.add(king, t, code, MV_NORMAL);
    }

    signed char pin[32] = {};
    if (!in_check) find_pins<Us>(pos, king, pin);

    constexpr int first = W ? W_FIRST_SLOT : B_FIRST_SLOT, last = W ? W_LAST_SLOT : B_LAST_SLOT;
    for (int i = first; i <= last; ++i) {
        const int s = pos->piece_list[i];
        if (s == 0) continue;
        const int pd = pin[i];
        switch (b[s] * Us) {
            case PAWN: pawn_moves<Us>(pos, out, s, in_check || pd != 0); break;
            case KNIGHT:
                if (pd == 0) knight_moves<Us>(pos, out, s, in_check);
                break;
            case BISHOP: slider_moves<Us>(pos, out, s, dirs_b, in_check, pd); break;
            case ROOK: slider_moves<Us>(pos, out, s, dirs_r, in_check, pd); break;
            case QUEEN: slider_moves<Us>(pos, out, s, dirs_q, in_check, pd); break;
            default: break;
        }
    }
}

}  // namespace gen
