// Piece values, piece-square tables and the game phase: the tables from which
// the running material balance of a position is made.
#pragma once

#include "position/data.h"

// The piece values and piece-square rows a position's running material and
// the Classic ordering are made of. A position reads them through its
// pointer (position::tables), which init sets to the program's set.
struct piece_tables {
    // Piece values indexed by piece code + 7 (Black's negative).
    int value[15];
    // Piece-square credits [code + 7][square] used by the evaluation; the
    // king and pawn rows of a colour switch to their endgame forms in
    // refresh_material_and_phase.
    int square[15][120];
    // The same rows for move ordering only; never switched to the endgame.
    int movesort[15][120];
};
// The program's set: Vorn.cfg's piece keys set its values, and the phase
// switch before each search rewrites its rows.
extern piece_tables program_tables;
// Its three parts by the names the console, Vorn.cfg's reader and the bench
// use.
extern int (&value_piece)[15];
extern int (&square_value)[15][120];
extern int (&square_movesort)[15][120];

// The built-in tables, White's point of view, on the 120 squares of the mailbox
// (zero on the border).
extern const int (&white_pawn)[120];
extern const int (&white_pawn_endgame)[120];
extern const int (&white_knight)[120];
extern const int (&white_bishop)[120];
extern const int (&white_rook)[120];
extern const int (&white_queen)[120];
extern const int (&white_king_middlegame)[120];
extern const int (&white_king_endgame)[120];

// The mirror square with the same file on the mirrored rank (a8 <-> a1).
constexpr int mirror(int sq) { return 10 * (11 - sq / 10) + sq % 10; }
// A square named from White's side (g1, h2 ...) as it stands for colour Us:
// itself for White, its rank mirror for Black (g1 -> g8).
template <int Us>
constexpr int relative_square(int sq) {
    return Us == WHITE ? sq : mirror(sq);
}

// Resets the record's board to the empty template, its flags and counters to
// their start values, gives it the undo stack `record` (STACK_SIZE entries,
// the caller's) and the program's piece tables, and rebuilds their rows.
void init(position* pos, undo_record* record);

// Recomputes `material` from scratch, then switches a side's king and pawn
// tables to their endgame forms when that side's material has thinned.
void refresh_material_and_phase(position* pos);

// Puts the default piece values into value_piece.
void set_default_values();
