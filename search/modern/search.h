// The modern search, the second of the engine's two searches, chosen by the
// Search option ("Classic" or "Modern"), the Vorn.cfg key Search and the
// console word "search". The driver, the reports, the clock and the answer
// are the shared search's (search/engine.h); only the search of each
// iteration is this folder's.
//
// The modern search is principal variation search with aspiration windows at
// the root, late-move reductions, a staged move picker with history tables,
// pruning near the leaves, a null move that is a move of the record, and a
// quiescence search that uses the table and the exchange test. Its draws are
// the rules' draws (search/draws.h).
#pragma once

#include "board/movegen.h"
#include "position/data.h"
#include "search/context.h"

struct root_lines;

// The modern search's own iteration and its lines (search_engine's iterate
// and iterate_lines).
int modern_iteration(search_context* s, position* pos, int depth);
int modern_lines_iteration(search_context* s, position* pos, int depth, int wanted, root_lines* out);
// Searches pos to depth as a node of the tree with the window (alpha, beta)
// and the move left_out left out, as the singular test searches a node's
// other moves: the score, and in s->pv[0] the line found. For the tests.
int modern_search_leaving_out(search_context* s, position* pos, int depth, const move_entry& left_out, int alpha,
                              int beta);
