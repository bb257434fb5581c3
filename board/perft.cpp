/*
 * Walks the tree of legal moves on one position record by making a move, recursing and taking it
 * back. perft sums several plies into the caller's counters, and bench and divide build on it; the
 * leaf counts return the last ply alone. At the bottom, moves are counted without being made.
 */
#include "board/perft.h"

#include <cassert>

#include "board/countmoves.h"
#include "board/makemove.h"

// A node returns only its own move count and its parent adds that to running, so the root's count
// is never in the sum.
int perft(position* pos, int depth, perft_counts* c) {
    if (depth == 0) return count_legal_moves(pos);
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    for (int i = 0; i < n; ++i) {
        domove_counting(list[i], pos);
        const int r = perft(pos, depth - 1, c);
        c->running += static_cast<uint64_t>(static_cast<int64_t>(r));
        undomove_counting(pos);
    }
    return n;
}

int bench(position* pos, int depth, perft_counts* c) {
    const int r = perft(pos, depth, c);
    // running must be 0 on entry. From the standard starting position at depth 1, r is 20 and
    // running 400, so upper is 420; the second pass makes lower 20, a difference of 400.
    c->upper = c->running + static_cast<uint64_t>(r);
    c->running = 0;
    perft(pos, depth - 1, c);
    c->lower = static_cast<uint64_t>(r) + c->running;
    c->running = c->lower;
    return r;
}

int divide(position* pos, int depth, move_entry* moves, uint64_t* counts) {
    assert(depth >= 1);
    const int n = generate_legal_moves(pos, moves);
    for (int i = 0; i < n; ++i) {
        domove_counting(moves[i], pos);
        perft_counts c;
        const int r = perft(pos, depth - 1, &c);
        counts[i] = c.running + static_cast<uint64_t>(static_cast<int64_t>(r));
        undomove_counting(pos);
    }
    return n;
}

namespace {

uint64_t leaves(position* pos, int depth) {
    // The recursion ends only here, so depth must be at least 1.
    if (depth == 1) return static_cast<uint64_t>(count_legal_moves(pos));
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        domove_counting(list[i], pos);
        total += leaves(pos, depth - 1);
        undomove_counting(pos);
    }
    return total;
}

// The plies near the leaves are counted by the count that cannot stop, so
// that the stoppable count runs the same code where the time goes; a look
// at the flag costs one load at each node above them.
constexpr int UNSTOPPED_PLIES = 2;

uint64_t stoppable_leaves(position* pos, int depth, const std::atomic<bool>& stop) {
    if (depth <= UNSTOPPED_PLIES) return leaves(pos, depth);
    // Returning 0 lets the callers' loops still reach their undo, which restores the position.
    if (stop.load(std::memory_order_relaxed)) return 0;
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        domove_counting(list[i], pos);
        total += stoppable_leaves(pos, depth - 1, stop);
        undomove_counting(pos);
    }
    return total;
}

}  // namespace

uint64_t perft_leaves(position* pos, int depth) { return leaves(pos, depth); }

uint64_t perft_leaves(position* pos, int depth, const std::atomic<bool>& stop) {
    return stoppable_leaves(pos, depth, stop);
}
