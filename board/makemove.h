// Making and taking back moves, with the position's undo stack.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "position/data.h"

// Plies the search may add on top of a game; game moves beyond
// MAX_GAME_PLY are refused so that a search never outgrows the stack.
constexpr int SEARCH_PLY_RESERVE = 160;
constexpr int MAX_GAME_PLY = STACK_SIZE - 1 - SEARCH_PLY_RESERVE;

// Plays a move generated for pos in its current state. The move is trusted;
// the caller keeps stack_ply below STACK_SIZE - 1.
void domove(move_entry move, position* pos);
// Takes back the last move made on pos.
void undomove(position* pos);
// The same for perft, which only counts: the key, the material and the piece
// counts are left as they are (and wrong) until the move is taken back with
// undomove_counting, which must undo every move domove_counting made.
void domove_counting(move_entry move, position* pos);
void undomove_counting(position* pos);
// Forgets all but the last `keep` moves of pos's undo history, so that more
// moves fit; those moves can then no longer be taken back, and the draw test
// looks back only as far as what is kept.
void trim_history(position* pos, int keep);
