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

// The millisecond clock of every timing: wall-clock seconds x 1000 plus
// microseconds / 1000, in unsigned 32 bits (it may wrap; differences stay right).
uint32_t get_ms();
// Seconds since a reading of get_ms, as printed by the timings.
double seconds_since(uint32_t start);
