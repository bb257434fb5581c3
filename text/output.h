// Coordinate move text in both directions: squares, promotion letters and
// piece strings out, typed moves in.
#pragma once

#include <cstdio>

#include "board/movegen.h"
#include "position/data.h"

// Square text ("e4") on standard output, in one formatted print.
void print_square(int sq);
// Square text in a static buffer that the next call overwrites.
const char* square_text(int sq);
// Square text on standard output one character at a time; squares off the
// eight ranks (such as the 0 of an empty move) print nothing.
void print_square_chars(int sq);
// The same into an open stream.
void write_square(int sq, FILE* out);
// File letter and rank number on standard output ("d6").
void print_square_rank_number(int sq);
// 'q', 'r', 'b', 'n' for a promotion kind, 0 for any other kind.
char promotion_letter(int type);
// The same letter with White's promotions in upper case: 'Q' for type 7, 'q'
// for type 17.
char console_promotion_letter(int type);
// "=Q" ... "=n" for a promotion kind, nothing otherwise; then flushes.
void promotion(int type);
// 'q', 'r', 'b', 'n' for a promotion kind, nothing otherwise; then flushes.
void print_promotion_letter(int type);
// The same letters into an open stream, which is then flushed.
void write_promotion_letter(int type, FILE* out);
// The piece string of a code on standard output.
void print_piece(int code);

// Finds typed move text among the legal moves of the position, which are
// written into scan_list. Returns the index into scan_list, or -1.
int scan_input(const char* text, position pos);
