#include "position/tables.h"

#include <cstring>

// Zero until set_default_values runs at start-up.
piece_tables program_tables;
int (&value_piece)[15] = program_tables.value;
int (&square_value)[15][120] = program_tables.square;
int (&square_movesort)[15][120] = program_tables.movesort;

namespace {

// A piece-square table written as a diagram: 64 entries from a8 to h1, rank 8
// on the first line, as the board is seen from White's side.
using diagram = int[64];

// The same table on the 120 squares of the mailbox, zero on the border.
struct mailbox_table {
    int v[120];
};

constexpr mailbox_table on_mailbox(const diagram& d) {
    mailbox_table t{};
    for (int i = 0; i < 64; ++i) t.v[sq_of(i % 8 + 1, 8 - i / 8)] = d[i];
    return t;
}

// The built-in piece-square tables, from White's point of view.
// clang-format off
constexpr mailbox_table white_pawn_table = on_mailbox({
      0,   0,   0,   0,   0,   0,   0,   0,
     10,  15,  24,  32,  32,  24,  15,  10,
     10,  15,  24,  32,  32,  24,  15,  10,
      6,  11,  14,  29,  29,  14,  11,   6,
      2,   2,   4,  26,  28,   4,   2,   2,
      2,   2,   4,  12,  12,   4,   2,   2,
      4,   4,   4,   0,   0,   4,   4,   4,
      0,   0,   0,   0,   0,   0,   0,   0,
});

constexpr mailbox_table white_pawn_endgame_table = on_mailbox({
      0,   0,   0,   0,   0,   0,   0,   0,
     30,  48,  48,  50,  50,  48,  48,  30,
     28,  34,  35,  35,  35,  35,  34,  28,
      9,  11,  18,  25,  25,  18,  11,   9,
      7,   7,  14,  20,  20,  14,   7,   7,
      5,   5,   7,  12,  12,   7,   5,   5,
      3,   3,   4,   0,   0,   4,   3,   3,
      0,   0,   0,   0,   0,   0,   0,   0,
});

constexpr mailbox_table white_knight_table = on_mailbox({
     -7,  -3,   1,   3,   3,   1,  -3,  -7,
      2,   6,  14,  20,  20,  14,   6,   2,
      6,  14,  28,  32,  32,  28,  14,   6,
      8,  18,  30,  32,  32,  30,  18,   8,
      8,  20,  26,  30,  30,  26,  20,   8,
      6,  14,  18,  24,  24,  18,  14,   6,
      2,   6,  14,  15,  15,  14,   6,   2,
     -7,   2,   1,   3,   3,   1,   2,  -7,
});

constexpr mailbox_table white_bishop_table = on_mailbox({
     16,  16,  16,  16,  16,  16,  16,  16,
     16,  29,  31,  31,  31,  31,  29,  16,
     16,  28,  32,  32,  32,  32,  28,  16,
     16,  26,  32,  32,  32,  32,  26,  16,
     16,  26,  32,  32,  32,  32,  26,  16,
     26,  28,  32,  32,  32,  32,  28,  26,
     26,  29,  31,  31,  31,  31,  29,  26,
     16,  16,  16,  16,  16,  16,  16,  16,
});

constexpr mailbox_table white_rook_table = on_mailbox({
      3,   3,   3,   3,   3,   3,   3,   3,
     10,  10,  10,  10,  10,  10,  10,  10,
     -2,   0,   0,   0,   0,   0,   0,  -2,
     -2,   0,   0,   0,   0,   0,   0,  -2,
     -2,   0,   0,   0,   0,   0,   0,  -2,
     -2,   0,   0,   0,   0,   0,   0,  -2,
     -2,   0,   0,   0,   0,   0,   0,  -2,
      0,   0,   0,   3,   3,   0,   0,   0,
});

constexpr mailbox_table white_queen_table = on_mailbox({
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,  -2,  -2,
      0,   0,   0,   0,   0,   0,  -2,  -2,
      0,   0,   0,   2,   2,   0,   0,   0,
      0,   0,   0,   2,   2,   0,   0,   0,
      0,   0,   0,   1,   1,   1,   1,   0,
      0,   0,   0,   1,   1,   1,   0,   0,
     -2,  -2,  -2,   0,   0,  -2,  -2,  -2,
});

constexpr mailbox_table white_king_middlegame_table = on_mailbox({
    -20, -20, -20, -20, -20, -20, -20, -20,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -20, -20, -20, -20, -20, -20, -20, -20,
     -7, -15, -15, -15, -15, -15, -15,  -7,
     -5,  -5, -12, -14, -14, -14,  -5,  -5,
      3,   3,  14, -14,  -8, -14,  16,   5,
});

constexpr mailbox_table white_king_endgame_table = on_mailbox({
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   2,   4,   5,   5,   4,   2,   0,
      0,   7,  10,  12,  12,  10,   7,   0,
      1,   4,  12,  15,  15,  12,   4,   1,
      1,   4,  10,  10,  10,  10,   4,   1,
      1,   4,   6,   7,   7,   6,   4,   1,
      0,   2,   4,   5,   5,   4,   2,   0,
      0,   0,   1,   2,   2,   1,   0,   0,
});
// clang-format on

}  // namespace

const int (&white_pawn)[120] = white_pawn_table.v;
const int (&white_pawn_endgame)[120] = white_pawn_endgame_table.v;
const int (&white_knight)[120] = white_knight_table.v;
const int (&white_bishop)[120] = white_bishop_table.v;
const int (&white_rook)[120] = white_rook_table.v;
const int (&white_queen)[120] = white_queen_table.v;
const int (&white_king_middlegame)[120] = white_king_middlegame_table.v;
const int (&white_king_endgame)[120] = white_king_endgame_table.v;

namespace {

// The value of a king as it enters the endgame tests; fixed, whatever the
// configured piece values are.
constexpr int KING_VALUE = 9999999;

// Default piece values indexed by piece code + 7.
// clang-format off
constexpr int default_values[15] = {0, -KING_VALUE, -900, -500, -325, -300, -100, 0,
                                    100, 300, 325, 500, 900, KING_VALUE, 0};
// clang-format on

// Fills colour Us's row of a piece kind from a White table: the table itself
// for White, its rank mirror for Black.
template <int Us>
void fill_row(int (*rows)[120], int kind, const int* table) {
    for (int s = 0; s < 120; ++s) rows[7 + Us * kind][s] = table[relative_square<Us>(s)];
}

// Fills a full set of rows with the middlegame tables of every piece kind.
void build_rows(int (*rows)[120]) {
    const int* const middlegame[7] = {nullptr,    white_pawn,  white_knight,         white_bishop,
                                      white_rook, white_queen, white_king_middlegame};
    std::memset(rows, 0, sizeof(int) * 15 * 120);
    for (int kind = PAWN; kind <= KING; ++kind) {
        fill_row<WHITE>(rows, kind, middlegame[kind]);
        fill_row<BLACK>(rows, kind, middlegame[kind]);
    }
}

// One colour's part of the material scan in `state`.
struct side_sum {
    int credit = 0;      // piece-square credits under the tables as they stand
    int total = 0;       // piece values, king included (negative for Black)
    bool queen = false;  // a queen of this colour is on the board
};

// Adds the piece `code` of colour Us on square s (the border, code 7, adds 0).
template <int Us>
void add_piece(const piece_tables& t, side_sum* side, int code, int s) {
    side->credit += t.square[code + 7][s];
    side->total += t.value[code + 7];
    if (code == QUEEN * Us) side->queen = true;
}

// A side without a queen, or with less than 1500 beside its king, plays the
// endgame: its king and pawn rows of square_value take the endgame tables.
template <int Us>
void switch_if_thinned(piece_tables& t, const side_sum& side) {
    if (side.queen && Us * side.total - KING_VALUE > 1499) return;
    fill_row<Us>(t.square, KING, white_king_endgame);
    fill_row<Us>(t.square, PAWN, white_pawn_endgame);
}

}  // namespace

static_assert(mirror(21) == 91 && mirror(98) == 28 && mirror(85) == 35 && mirror(5) == 115);

// Clears the record to an empty board and rebuilds both table sets.
void init(position* pos, undo_record* record) {
    // empty board, start flags
    std::memcpy(pos->board, board, sizeof(pos->board));
    pos->w_no_castling = 0;
    pos->b_no_castling = 0;
    pos->w_short_rook_moved = 0;
    pos->w_long_rook_moved = 0;
    pos->b_short_rook_moved = 0;
    pos->b_long_rook_moved = 0;
    pos->ep_square = 0;
    pos->halfmove_nr = 0;
    pos->fifty = 0;
    pos->color = 1;
    pos->record = record;
    pos->tables = &program_tables;
    pos->ply = 0;
    pos->chess960 = 0;
    static constexpr int start_rooks[4] = {91, 98, 21, 28};
    std::memcpy(pos->castle_rooks, start_rooks, sizeof pos->castle_rooks);
    pos->castle_kings[0] = 95;
    pos->castle_kings[1] = 25;

    // both colours back to the middlegame tables
    build_rows(pos->tables->square);
    build_rows(pos->tables->movesort);
}

// Recomputes the material balance, then moves each thinned side to its endgame rows.
void refresh_material_and_phase(position* pos) {
    piece_tables& t = *pos->tables;
    int m = 0;
    side_sum white, black;
    for (int s = 21; s <= 98; ++s) {
        const int x = pos->board[s];
        m += t.value[x + 7];
        if (x > 0)
            add_piece<WHITE>(t, &white, x, s);
        else if (x < 0)
            add_piece<BLACK>(t, &black, x, s);
    }
    pos->material = white.credit + m - black.credit;
    switch_if_thinned<WHITE>(t, white);
    switch_if_thinned<BLACK>(t, black);
}

// Restores the built-in piece values.
void set_default_values() { std::memcpy(value_piece, default_values, sizeof(value_piece)); }
