// Settings shared by the searches and the front ends.
#pragma once

#include <cstdint>

// Console progress lines on (1) or off.
extern int CONSOLE;
// Null-move depth reduction.
extern int Null_move;
// The search ends in the quiescence search (1) or in the static evaluation.
extern int QS_SEARCH;
// Thinking time per console engine move, in milliseconds.
extern int64_t calctime;
// Depth limit of the console's engine reply.
extern int a_depth;
