// Coordinate move text in both directions: squares, moves, promotion letters
// and piece strings out, typed moves in.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "board/movegen.h"
#include "position/data.h"

// Square text ("e4"). A square off the eight ranks, such as the 0 of an empty
// move, gives no text, and a border square of a playing row no rank digit.
std::string square_text(int sq);
// The same into an open stream.
void write_square(FILE* out, int sq);

// 'q', 'r', 'b', 'n' for a promotion kind, 0 for any other kind.
char promotion_letter(int type);

// What a move's text carries behind its squares when the move is a promotion.
enum class promotion_mark {
    none,            // nothing: "e7e8"
    letter,          // the lower-case letter the protocol uses: "e7e8q"
    console_letter,  // the console's letter, upper case for White: "e7e8Q", "e2e1q"
    console_suffix,  // the console's "=" and letter: "e7e8=Q", "e2e1=q"
};

// The mark of a promotion kind, nothing for any other kind.
std::string promotion_text(int type, promotion_mark mark);
// The same into an open stream.
void write_promotion(FILE* out, int type, promotion_mark mark);

// A move's text: its from and to squares, then the promotion mark. Castling
// is written as the generator stores it (e1g1, or king takes rook in
// Chess960).
std::string move_text(const move_entry& m, promotion_mark mark = promotion_mark::letter);
// The same into an open stream.
void write_move(FILE* out, const move_entry& m, promotion_mark mark = promotion_mark::letter);

// The piece string of a code on standard output.
void print_piece(int code);

// Finds typed move text among the legal moves of the position: the move as
// the generator makes it, or nothing when the text names no legal move.
std::optional<move_entry> scan_input(const char* text, position pos);
