#include "eval/tables.h"

#include <cstring>

// Zero until set_default_values runs at start-up.
int value_piece[15];
int square_value[15][120];
int square_movesort[15][120];

// The built-in piece-square tables, from White's point of view, one row of the
// mailbox per line (rank 8 on the third line), zero on the border.
// clang-format off
const int white_pawn[120] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,  10,  15,  24,  32,  32,  24,  15,  10, 0,
    0,  10,  15,  24,  32,  32,  24,  15,  10, 0,
    0,   6,  11,  14,  29,  29,  14,  11,   6, 0,
    0,   2,   2,   4,  26,  28,   4,   2,   2, 0,
    0,   2,   2,   4,  12,  12,   4,   2,   2, 0,
    0,   4,   4,   4,   0,   0,   4,   4,   4, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
};

const int white_pawn_endgame[120] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,  30,  48,  48,  50,  50,  48,  48,  30, 0,
    0,  28,  34,  35,  35,  35,  35,  34,  28, 0,
    0,   9,  11,  18,  25,  25,  18,  11,   9, 0,
    0,   7,   7,  14,  20,  20,  14,   7,   7, 0,
    0,   5,   5,   7,  12,  12,   7,   5,   5, 0,
    0,   3,   3,   4,   0,   0,   4,   3,   3, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
};

const int white_knight[120] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,  -7,  -3,   1,   3,   3,   1,  -3,  -7, 0,
    0,   2,   6,  14,  20,  20,  14,   6,   2, 0,
    0,   6,  14,  28,  32,  32,  28,  14,   6, 0,
    0,   8,  18,  30,  32,  32,  30,  18,   8, 0,
    0,   8,  20,  26,  30,  30,  26,  20,   8, 0,
    0,   6,  14,  18,  24,  24,  18,  14,   6, 0,
    0,   2,   6,  14,  15,  15,  14,   6,   2, 0,
    0,  -7,   2,   1,   3,   3,   1,   2,  -7, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
};

const int white_bishop[120] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,  16,  16,  16,  16,  16,  16,  16,  16, 0,
    0,  16,  29,  31,  31,  31,  31,  29,  16, 0,
    0,  16,  28,  32,  32,  32,  32,  28,  16, 0,
    0,  16,  26,  32,  32,  32,  32,  26,  16, 0,
    0,  16,  26,  32,  32,  32,  32,  26,  16, 0,
    0,  26,  28,  32,  32,  32,  32,  28,  26, 0,
    0,  26,  29,  31,  31,  31,  31,  29,  26, 0,
    0,  16,  16,  16,  16,  16,  16,  16,  16, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
};

const int white_rook[120] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   3,   3,   3,   3,   3,   3,   3,   3, 0,
    0,  10,  10,  10,  10,  10,  10,  10,  10, 0,
    0,  -2,   0,   0,   0,   0,   0,   0,  -2, 0,
    0,  -2,   0,   0,   0,   0,   0,   0,  -2, 0,
    0,  -2,   0,   0,   0,   0,   0,   0,  -2, 0,
    0,  -2,   0,   0,   0,   0,   0,   0,  -2, 0,
    0,  -2,   0,   0,   0,   0,   0,   0,  -2, 0,
    0,   0,   0,   0,   3,   3,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
};

const int white_queen[120] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,  -2,  -2, 0,
    0,   0,   0,   0,   0,   0,   0,  -2,  -2, 0,
    0,   0,   0,   0,   2,   2,   0,   0,   0, 0,
    0,   0,   0,   0,   2,   2,   0,   0,   0, 0,
    0,   0,   0,   0,   1,   1,   1,   1,   0, 0,
    0,   0,   0,   0,   1,   1,   1,   0,   0, 0,
    0,  -2,  -2,  -2,   0,   0,  -2,  -2,  -2, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
};

const int white_king_middlegame[120] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0, -20, -20, -20, -20, -20, -20, -20, -20, 0,
    0, -20, -20, -20, -20, -20, -20, -20, -20, 0,
    0, -20, -20, -20, -20, -20, -20, -20, -20, 0,
    0, -20, -20, -20, -20, -20, -20, -20, -20, 0,
    0, -20, -20, -20, -20, -20, -20, -20, -20, 0,
    0,  -7, -15, -15, -15, -15, -15, -15,  -7, 0,
    0,  -5,  -5, -12, -14, -14, -14,  -5,  -5, 0,
    0,   3,   3,  14, -14,  -8, -14,  16,   5, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
};

const int white_king_endgame[120] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   2,   4,   5,   5,   4,   2,   0, 0,
    0,   0,   7,  10,  12,  12,  10,   7,   0, 0,
    0,   1,   4,  12,  15,  15,  12,   4,   1, 0,
    0,   1,   4,  10,  10,  10,  10,   4,   1, 0,
    0,   1,   4,   6,   7,   7,   6,   4,   1, 0,
    0,   0,   2,   4,   5,   5,   4,   2,   0, 0,
    0,   0,   0,   1,   2,   2,   1,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0, 0,
};
// clang-format on

namespace {

// The value of a king as it enters the endgame tests; fixed, whatever the
// configured piece values are.
constexpr int KING_VALUE = 9999999;

// Default piece values indexed by piece code + 7.
// clang-format off
constexpr int default_values[15] = {0, -KING_VALUE, -900, -500, -325, -300, -100, 0,
                                    100, 300, 325, 500, 900, KING_VALUE, 0};
// clang-format on

// Copies a White table into White's row and its rank mirror into Black's row.
void fill_rows(int (*rows)[120], int kind, const int* table) {
    for (int s = 0; s < 120; ++s) {
        rows[7 + kind][s] = table[s];
        rows[7 - kind][s] = table[mirror(s)];
    }
}

// Fills a full set of rows with the middlegame tables of every piece kind.
void build_rows(int (*rows)[120]) {
    std::memset(rows, 0, sizeof(int) * 15 * 120);
    fill_rows(rows, PAWN, white_pawn);
    fill_rows(rows, KNIGHT, white_knight);
    fill_rows(rows, BISHOP, white_bishop);
    fill_rows(rows, ROOK, white_rook);
    fill_rows(rows, QUEEN, white_queen);
    fill_rows(rows, KING, white_king_middlegame);
}

}  // namespace

static_assert(mirror(21) == 91 && mirror(98) == 28 && mirror(85) == 35 && mirror(5) == 115);

// Clears the record to an empty board and rebuilds both table sets.
void init(position* pos) {
    // empty board, start flags
    std::memcpy(pos->board, board, sizeof(pos->board));
    pos->w_king_moved = 0;
    pos->b_king_moved = 0;
    pos->w_short_rook_moved = 0;
    pos->w_long_rook_moved = 0;
    pos->b_short_rook_moved = 0;
    pos->b_long_rook_moved = 0;
    pos->ep_field = 0;
    pos->halfmove_nr = 0;
    pos->fifty = 0;
    pos->color = 1;

    // both colours back to the middlegame tables
    build_rows(square_value);
    build_rows(square_movesort);
}

// Recomputes the material balance, then moves each thinned side to its endgame rows.
void state(position* pos) {
    // material and piece-square credits under the tables as they stand
    int m = 0, white_credit = 0, black_credit = 0;
    int white_total = 0, black_total = 0;
    bool white_queen_on = false, black_queen_on = false;
    for (int s = 21; s <= 98; ++s) {
        const int x = pos->board[s];
        m += value_piece[x + 7];
        if (x > 0) {
            white_credit += square_value[x + 7][s];
            white_total += value_piece[x + 7];
            if (x == QUEEN) white_queen_on = true;
        } else if (x < 0) {
            black_credit += square_value[x + 7][s];
            black_total += value_piece[x + 7];
            if (x == -QUEEN) black_queen_on = true;
        }
    }
    pos->material = white_credit + m - black_credit;

    // a side without a queen, or with little beside its king, plays the endgame
    if (!white_queen_on || white_total - KING_VALUE <= 1499) {
        std::memcpy(square_value[7 + KING], white_king_endgame, sizeof(square_value[0]));
        std::memcpy(square_value[7 + PAWN], white_pawn_endgame, sizeof(square_value[0]));
    }
    if (!black_queen_on || black_total + KING_VALUE > -1500) {
        for (int s = 0; s < 120; ++s) {
            square_value[7 - KING][s] = white_king_endgame[mirror(s)];
            square_value[7 - PAWN][s] = white_pawn_endgame[mirror(s)];
        }
    }
}

// Restores the built-in piece values.
void set_default_values() { std::memcpy(value_piece, default_values, sizeof(value_piece)); }
