// The capture generator of the quiescence search.
#pragma once

#include "board/movegen.h"
#include "position/data.h"

// Writes the captures, en-passant captures and queen promotions of the side to
// move, without legality tests, and returns their number. pos is not changed.
int makepseudocaptures(const position* pos, move_entry* list);
