// Several principal variations: a root search that keeps the best few root
// moves, each with its own exact score and line, instead of only the best.
// It runs only when more than one line is asked for, so that the ordinary
// root search stays as it is.
#pragma once

#include "position/data.h"
#include "search/context.h"

// The most lines a search keeps (the MultiPV option's maximum).
constexpr int MAX_LINES = 64;


// One line of the root: its score from the side to move and its moves.
struct root_line {
    int score = 0;
    int length = 0;
    move_entry pv[MAX_PLY] = {};
};

// The lines of one iteration, best first; among equal scores the move
// searched first comes first, as in the ordinary root search.
struct root_lines {
    int count = 0;
    root_line line[MAX_LINES];
};

// One iteration at the given depth from ply 0 that keeps the `wanted` best
// root moves (fewer when the position has fewer) in *out. Each move is
// searched with a window whose lower edge is the score of the last line kept
// so far, so that every move that enters the table has an exact score. The
// best line is also left in s->pv[0] and its score in s->root_score, as the
// ordinary iteration leaves them, and the best move of the iteration before
// is kept in s->last_best.
int multipv_iteration(search_context* s, position* pos, int depth, int wanted, root_lines* out);
