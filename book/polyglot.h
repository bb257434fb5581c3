// The Polyglot book format's side of a position: its 64-bit key, computed
// from the position record with the format's own random numbers (not the
// engine's Zobrist keys), and its 16-bit moves.
#pragma once

#include <cstdint>
#include <string>

#include "board/movegen.h"
#include "position/data.h"

constexpr int POLYGLOT_RANDOM_COUNT = 781;
extern const uint64_t polyglot_random[POLYGLOT_RANDOM_COUNT];

// The book key of a standard-chess position. An en-passant file counts only
// when a pawn of the side to move stands beside the pawn that just made its
// double step; castling counts by the rights the record keeps.
uint64_t polyglot_key(const position* pos);

// The legal move of pos that a book move stands for, or null. Book moves name
// the from and to squares and a promotion piece; castling is written as the
// king taking its own rook (e1h1) and becomes the king's move (e1g1). A move
// that is no legal move of pos (a broken entry) gives null. The legal moves
// are generated into `legal`, which the result points into.
const move_entry* polyglot_move(position* pos, uint16_t book_move, move_entry* legal);

// The book move text of a 16-bit move, for example "e1h1" or "a7a8q"; a
// promotion code beyond the queen's gives no letter.
std::string polyglot_move_text(uint16_t book_move);
