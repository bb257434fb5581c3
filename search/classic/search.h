// The searches: quiescence, full-width alpha-beta and the root. Each works
// on the search context it is given and the position it searches.
#pragma once

#include "position/data.h"
#include "search/context.h"

// Follows captures and queen promotions (every legal move in check) until
// the position is quiet; the side to move may stand pat on the static value.
// Cutoffs return beta + 1.
int qsearch(search_context* s, position* pos, int alpha, int beta, int depth, int pv_flag);
// Full-width negamax search with null move, check extension and killers;
// returns beta on a cutoff. At remaining depth 0 it hands over to qsearch.
// in_check (1 or 0) says whether the side to move is in check: the caller has
// just made the move and tested it.
int full_width_search(search_context* s, position* pos, int alpha, int beta, int depth, int null_ok, int in_check);
// Searches one root move, the number-th of n, with the window (alpha, beta)
// to the given depth, and returns its score from the root's side. The first
// move that gives check clears *null_flag, so that no later subtree starts
// with a null move.
int search_root_move(search_context* s, position* pos, const move_entry& m, int number, int n, int alpha, int beta,
                     int depth, int* null_flag);
// One iteration: every legal move of the position to the given depth. The
// best move ends in s->pv[0][0], the line in s->pv[0][0 .. s->pv_length[0] - 1].
int root(search_context* s, position* pos, int alpha, int beta, int depth);

// The steps every root search takes before its moves: the poll, the
// progress line, and the legal moves (only those a "searchmoves" list
// allows) in the order they are searched, the highest rating last. Returns
// their number, or -1 when the poll says the search must stop.
int prepare_root(search_context* s, position* pos, int depth, move_entry* list);

// One iteration of the deepening at the given depth from ply 0, with the
// full window. The best move of the iteration before is kept in
// s->last_best, since an iteration cut short is worth nothing.
int search_iteration(search_context* s, position* pos, int depth);
