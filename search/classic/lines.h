// The Classic search of several lines: a root search that keeps the best
// few root moves, each with its own exact score and line, instead of only
// the best. It runs only when more than one line is asked for, so that the
// ordinary root search stays as it is.
#pragma once

#include "position/data.h"
#include "search/context.h"
#include "search/multipv.h"

// One iteration at the given depth from ply 0 that keeps the `wanted` best
// root moves (fewer when the position has fewer) in *out. Each move is
// searched with a window whose lower edge is the score of the last line kept
// so far, so that every move that enters the table has an exact score. The
// best line is also left in s->pv[0] and its score in s->root_score, as the
// ordinary iteration leaves them, and the best move of the iteration before
// is kept in s->last_best.
int multipv_iteration(search_context* s, position* pos, int depth, int wanted, root_lines* out);
