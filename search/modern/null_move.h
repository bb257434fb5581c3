// The null move of the modern search as a move of the record: the side to
// move passes, the key turns to the other side, the en-passant square goes,
// and an entry goes on the undo stack. Nothing repeats across it:
// the draw test of the modern search stops its look back at such an entry.
#pragma once

#include "board/makemove.h"
#include "position/data.h"

// The code an undo entry of a null move carries; no move has it.
constexpr int16_t NULL_MOVE_CODE = 99;

// Passes the move; the caller keeps stack_ply below STACK_SIZE - 1.
void do_null_move(position* pos);
// Takes back the null move just made.
void undo_null_move(position* pos);
