// The board display on standard output, the move listing, and the board in
// the log's layout.
#pragma once

#include <cstdio>

#include "board/movegen.h"
#include "position/data.h"

// Prints the position as a diagram with side to move, move number, castling
// rights and en-passant square.
void output_board(const position* pos);
// Prints the first n moves of list, moves of pos, in short piece-letter
// notation with capture, check, mate and stalemate marks.
void print_move_list(position pos, const move_entry* list, int n);
// Writes the board of a position into a stream, in the log's layout.
void write_log_board(position pos, FILE* out);
