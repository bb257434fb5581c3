// Legality tests: shift one or two codes on the board, ask whether the own
// king is attacked, and put the codes back.
#pragma once

#include "board/attack.h"

namespace testmove_detail {

template <int Us>
inline int& king_sq(position* pos) {
    if constexpr (Us == WHITE) return pos->w_king; else return pos->b_king;
}

}  // namespace testmove_detail

// 1 when moving the non-king piece from -> to leaves the mover's king attacked.
template <int Us>
inline int t_mv_p(position* pos, int from, int to) {
    int* b = pos->board;
    const int saved = b[to];
    b[to] = b[from];
    b[from] = 0;
    const int r = attacked_by<-Us>(b, testmove_detail::king_sq<Us>(pos));
    b[from] = b[to];
    b[to] = saved;
    return r;
}

// The same for pawn moves; an en-passant capture also lifts the captured pawn.
template <int Us>
inline int t_mv_B(position* pos, int from, int to) {
    int* b = pos->board;
    const int behind = Us == WHITE ? 10 : -10;  // the captured pawn stands behind `to`
    const int d = to - from;
    const bool diagonal = Us == WHITE ? (d == -9 || d == -11) : (d == 9 || d == 11);
    if (b[from] == Us && diagonal && b[to] == 0) {
        b[to] = Us;
        b[from] = 0;
        b[to + behind] = 0;
        const int r = attacked_by<-Us>(b, testmove_detail::king_sq<Us>(pos));
        b[from] = Us;
        b[to] = 0;
        b[to + behind] = -Us;
        return r;
    }
    return t_mv_p<Us>(pos, from, to);
}

// 1 when the king step from -> to leaves the king attacked.
template <int Us>
inline int t_mv_k(position* pos, int from, int to) {
    int* b = pos->board;
    int& k = testmove_detail::king_sq<Us>(pos);
    const int saved_k = k, saved_from = b[from], saved_to = b[to];
    k = to;
    b[to] = 6 * Us;
    b[from] = 0;
    const int r = attacked_by<-Us>(b, to);
    k = saved_k;
    b[from] = saved_from;
    b[to] = saved_to;
    return r;
}

// 1 when the side may castle king side under the Chess960 rules.
template <int Us>
int t_mv_R_s(position* pos);
// 1 when the side may castle queen side under the Chess960 rules.
template <int Us>
int t_mv_R_l(position* pos);

inline int t_mv_p_w(position* pos, int from, int to) { return t_mv_p<WHITE>(pos, from, to); }
inline int t_mv_p_b(position* pos, int from, int to) { return t_mv_p<BLACK>(pos, from, to); }
inline int t_mv_B_w(position* pos, int from, int to) { return t_mv_B<WHITE>(pos, from, to); }
inline int t_mv_B_b(position* pos, int from, int to) { return t_mv_B<BLACK>(pos, from, to); }
inline int t_mv_k_w(position* pos, int from, int to) { return t_mv_k<WHITE>(pos, from, to); }
inline int t_mv_k_b(position* pos, int from, int to) { return t_mv_k<BLACK>(pos, from, to); }
int t_mv_RW_s(position* pos);
int t_mv_RB_s(position* pos);
int t_mv_RW_l(position* pos);
int t_mv_RB_l(position* pos);
