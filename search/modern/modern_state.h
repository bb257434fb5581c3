// The state of a modern search, kept on its search context: the history
// tables, the reduction table, the killers, the per-ply stack and the root
// moves with their order.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "eval/nnue/accumulator.h"
#include "search/context.h"
#include "search/modern/history.h"

// What each ply of the current line knows about itself.
struct ply_info {
    int static_eval = 0;
    bool in_check = false;
    bool null_move = false;     // this ply's move was a null move
    move_entry move = {};       // the move made from this ply
    int piece_square = -1;      // its piece and target (history.h), -1 for none
    move_entry killer[2] = {};  // quiet moves that cut off at this ply
    // the move a search of this node leaves out (the table's move, while the
    // search asks whether it alone holds the score), 0 for none
    uint16_t excluded = 0;
    int double_extensions = 0;  // moves extended by two plies on the line to here
};

// A root move, its score in the last iteration and the nodes under it.
struct root_move {
    move_entry move = {};
    int score = 0;
    uint64_t nodes = 0;
};

// Plies of the stack below the root that the history look-ups may read.
constexpr int STACK_BELOW = 2;

struct modern_state {
    move_history history;
    // late-move reductions by remaining depth and move number
    int reduction[MAX_PLY][MAX_MOVES];
    ply_info stack[MAX_PLY + STACK_BELOW + 2];
    root_move roots[MAX_MOVES];
    int root_count = 0;
    // the score of the iteration before, the centre of the next window
    int last_score = 0;
    // the network's first layer along the current line, one entry per ply
    // (used when the search evaluates by the network)
    nnue::accumulator_stack accumulators{MAX_PLY + 2};

    modern_state();
    // Forgets what the searches learnt (the history tables, the stack, the
    // root moves and their scores), in place: as made, but for the memory.
    void forget();
    // The entry of ply p (p may be -1 or -2, which read as empty).
    ply_info& at(int p) { return stack[p + STACK_BELOW]; }
};

// The state of s's modern search, made on first use.
modern_state& modern_of(search_context* s);
