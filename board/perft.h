// Counting the positions reachable from a position, for checking the move
// generator against published counts.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/movegen.h"
#include "position/data.h"

// Perft depths beyond this are refused: they could not finish, and each ply
// takes one entry of the undo stack.
constexpr int MAX_PERFT_DEPTH = 64;

// The counters of a run, kept by its caller: the running sum that perft adds
// to, and bench's totals over all plies to depth + 1 (upper) and to depth
// (lower).
struct perft_counts {
    uint64_t running = 0;
    uint64_t upper = 0;
    uint64_t lower = 0;
};

// Returns the number of legal moves of pos and adds the counts of plies 2 to
// depth + 1 to c->running.
int perft(position* pos, int depth, perft_counts* c);
// Runs perft to depth and depth - 1; c->upper - c->lower is then the exact
// count depth + 1 plies deep. Returns the number of legal moves.
int bench(position* pos, int depth, perft_counts* c);
// The split by first move (depth >= 1): the legal moves of pos into `moves`
// in generation order and, for each, into `counts` the positions 1 to depth
// plies below it. Returns the number of moves.
int divide(position* pos, int depth, move_entry* moves, uint64_t* counts);

// Exact number of move sequences of length depth (depth >= 1) from pos.
uint64_t perft_leaves(position* pos, int depth);
// The same count, given up once `stop` is true: each node three or more
// plies above the leaves looks at it, so that a count of any depth ends
// within one count three plies deep. The count is exact when `stop` stayed
// false to the end, and a part of it otherwise; pos is as it was either way.
uint64_t perft_leaves(position* pos, int depth, const std::atomic<bool>& stop);
