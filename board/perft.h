// Counting the positions reachable from a position, for checking the move
// generator against published counts.
#pragma once

#include <cstdint>

#include "position/data.h"

// Running counters; the callers reset them before a run.
extern uint64_t nodes;
extern uint64_t upper;
extern uint64_t lower;
extern uint64_t result[256];
extern uint64_t result2[256];

// Returns the number of legal moves of pos and adds the counts of plies 2 to
// depth + 1 to `nodes`.
int perft(position* pos, int depth);
// The same as perft.
int perft_total(position* pos, int depth);
// Runs perft to depth and depth - 1; upper - lower is then the exact count
// depth + 1 plies deep. Returns the number of legal moves.
int bench(position* pos, int depth);
// Prints each move with the total count below it and adds to `upper`.
int divide(position* pos, int depth);
// As divide, storing each move's count in `result` without printing.
int divide2(position* pos, int depth);
// Stores each move's count in `result2`, adds to `lower`, then prints each
// move's share result - result2 and the totals.
int divide3(position* pos, int depth);

// Exact number of move sequences of length depth (depth >= 1) from pos.
uint64_t perft_leaves(position* pos, int depth);
