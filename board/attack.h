// The square-alignment table and the attack tests that every legality
// decision rests on.
#pragma once

#include <initializer_list>

#include "position/data.h"

// aligned[a][b] is non-zero when the playing squares a != b share a rank,
// file or diagonal.
extern unsigned char aligned[99][99];

// Fills `aligned`; called once at start-up.
void init_alignment();
// 1 when a Black queen on q attacks a White king on k on an otherwise empty board.
int queen_sees_king(int q, int k);

// True when a piece of colour `By` (1 White, -1 Black) attacks sq on `b`.
// The border (7) ends every ray, so no index outside 0..119 is read.
template <int By>
inline bool attacked_by(const int* b, int sq) {
    constexpr int knight = 2 * By, pawn = By, king = 6 * By;
    constexpr int bishop = 3 * By, rook = 4 * By, queen = 5 * By;
    // a Black pawn captures towards higher squares, a White one towards lower
    constexpr int pawn_from1 = By == 1 ? 9 : -9, pawn_from2 = By == 1 ? 11 : -11;

    // knights
    if (b[sq - 12] == knight || b[sq + 12] == knight || b[sq - 19] == knight ||
        b[sq + 19] == knight || b[sq - 21] == knight || b[sq + 21] == knight ||
        b[sq - 8] == knight || b[sq + 8] == knight)
        return true;
    // pawns
    if (b[sq + pawn_from1] == pawn || b[sq + pawn_from2] == pawn) return true;
    // king
    if (b[sq + 1] == king || b[sq - 1] == king || b[sq + 10] == king || b[sq - 10] == king ||
        b[sq + 9] == king || b[sq - 9] == king || b[sq + 11] == king || b[sq - 11] == king)
        return true;
    // diagonal rays
    for (int d : {-11, -9, 9, 11}) {
        int t = sq + d;
        while (b[t] == 0) t += d;
        if (b[t] == bishop || b[t] == queen) return true;
    }
    // straight rays
    for (int d : {10, -10, 1, -1}) {
        int t = sq + d;
        while (b[t] == 0) t += d;
        if (b[t] == rook || b[t] == queen) return true;
    }
    return false;
}

// 1 when some Black piece attacks sq (used for the White king's square).
inline int attacked_by_black(const position* pos, int sq) { return attacked_by<BLACK>(pos->board, sq); }
// 1 when some White piece attacks sq (used for the Black king's square).
inline int attacked_by_white(const position* pos, int sq) { return attacked_by<WHITE>(pos->board, sq); }

// 1 when the side to move is in check.
inline int mailbox_in_check(const position* pos) {
    return pos->color == 1 ? attacked_by_black(pos, pos->w_king) : attacked_by_white(pos, pos->b_king);
}
