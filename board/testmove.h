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
inline int move_exposes_king(position* pos, int from, int to) {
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
inline int pawn_move_exposes_king(position* pos, int from, int to) {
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
    return move_exposes_king<Us>(pos, from, to);
}

// 1 when the king step from -> to leaves the king attacked.
template <int Us>
inline int king_step_attacked(position* pos, int from, int to) {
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
int may_castle_short_960(position* pos);
// 1 when the side may castle queen side under the Chess960 rules.
template <int Us>
int may_castle_long_960(position* pos);

inline int move_exposes_king_w(position* pos, int from, int to) { return move_exposes_king<WHITE>(pos, from, to); }
inline int move_exposes_king_b(position* pos, int from, int to) { return move_exposes_king<BLACK>(pos, from, to); }
inline int pawn_move_exposes_king_w(position* pos, int from, int to) { return pawn_move_exposes_king<WHITE>(pos, from, to); }
inline int pawn_move_exposes_king_b(position* pos, int from, int to) { return pawn_move_exposes_king<BLACK>(pos, from, to); }
inline int king_step_attacked_w(position* pos, int from, int to) { return king_step_attacked<WHITE>(pos, from, to); }
inline int king_step_attacked_b(position* pos, int from, int to) { return king_step_attacked<BLACK>(pos, from, to); }
int white_may_castle_short_960(position* pos);
int black_may_castle_short_960(position* pos);
int white_may_castle_long_960(position* pos);
int black_may_castle_long_960(position* pos);
