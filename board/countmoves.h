// Counting the legal moves of a position without writing a list.
#pragma once

#include "position/data.h"

// The number of moves generate_legal_moves would write for pos.
int count_legal_moves(position* pos);
