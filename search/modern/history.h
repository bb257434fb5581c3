// What the modern search learns about quiet moves while it searches: the
// butterfly history (by side, from and to square), the history of a move
// following the move one and two plies before it (by piece and square of
// both), and the counter move that refuted each move. Every update is
// bounded: a bonus moves an entry towards the bound by a share of the
// distance left, so no entry ever leaves [-HISTORY_MAX, HISTORY_MAX].
#pragma once

#include <cstdint>
#include <cstring>

#include "board/bitboard.h"
#include "board/movegen.h"

constexpr int HISTORY_MAX = 16384;

// A piece code and a target square as one index 0 .. 13 * 64 - 1.
inline int piece_square(int code, int sq) { return (code + 6) * 64 + bb::index_of(sq); }
constexpr int PIECE_SQUARES = 13 * 64;

// The bounded update of one entry by bonus (negative for a malus).
inline void history_update(int16_t* entry, int bonus) {
    const int b = bonus > HISTORY_MAX ? HISTORY_MAX : bonus < -HISTORY_MAX ? -HISTORY_MAX : bonus;
    const int v = *entry + b - *entry * (b < 0 ? -b : b) / HISTORY_MAX;
    *entry = static_cast<int16_t>(v);
}

// The bonus of a move that cut off at remaining depth d.
inline int history_bonus(int d) {
    const int b = 16 * d * d + 32 * d;
    return b > 1600 ? 1600 : b;
}

using continuation_row = int16_t[PIECE_SQUARES];

struct move_history {
    int16_t butterfly[2][64][64];
    // [piece and square of an earlier move][piece and square of this move]
    continuation_row continuation[PIECE_SQUARES];
    // the quiet move that last refuted a move, by its piece and square
    move_entry counter[PIECE_SQUARES];

    void clear() { std::memset(this, 0, sizeof *this); }
    // Halves every entry, so that the next search learns anew but keeps a
    // trace of the last.
    void age() {
        for (auto& side : butterfly)
            for (auto& row : side)
                for (int16_t& e : row) e = static_cast<int16_t>(e / 2);
        for (auto& row : continuation)
            for (int16_t& e : row) e = static_cast<int16_t>(e / 2);
    }
    int16_t* butterfly_of(int color, const move_entry& m) {
        return &butterfly[color == WHITE ? 1 : 0][bb::index_of(m.from)][bb::index_of(m.to)];
    }
};
