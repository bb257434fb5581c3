// The endgame tables in the search: at the root, the moves a search may play,
// kept to those that hold the best result the tables give; inside the tree,
// the score a table hit settles a node with.
#pragma once

#include "board/movegen.h"
#include "position/data.h"
#include "search/context.h"
#include "search/state.h"
#include "search/tt.h"
#include "tb/syzygy.h"

// When the tables hold the position, keeps the root to the n moves of `moves`
// (those a "searchmoves" list left) that preserve the best result, through
// s->root_filter, and returns how many; else returns n and changes nothing.
// Sets the count of table hits to zero for the new search.
int restrict_root_to_tables(search_context* s, const position* pos, move_entry* moves, int n);

// The probe of table_score, once tables are loaded.
bool table_probe_score(const engine_settings& settings, const position* pos, int depth, int p, int* score);

// For a node inside the tree (not the root) at remaining depth `depth` and
// distance `p` from the root: true when the tables settle it, with its score
// in *score, from the side to move's view. Only a node just after a capture
// or pawn move (the halfmove clock at 0) is probed, so that the search pays
// for a probe only where the material has just changed, and only at a
// remaining depth of AT LEAST SyzygyProbeDepth: a higher value probes less,
// nearer the root, as in the engines users load beside this one, where the
// option has this meaning. A result the fifty-move rule turns (with
// Syzygy50MoveRule on) scores as a draw, one point off towards its side.
// Without tables the call is one test of a variable.
inline bool table_score(const engine_settings& settings, const position* pos, int depth, int p, int* score) {
    return tb::largest() != 0 && table_probe_score(settings, pos, depth, p, score);
}

// The score the search shows for the root: when the root itself is in the
// tables and the search found no mate, the tables' result for it (as a node
// inside the tree would score at ply 0), else score as it is. The search
// keeps its own value; only what is printed takes the tables' word.
int shown_root_score(const search_context& s, int score);

// The bound a table score is kept under in the transposition table: a win
// is at least what it says (a mate may be nearer), a loss at most, a draw
// exact.
inline int table_score_bound(int score) {
    return score >= TB_BOUND ? TT_LOWER : score <= -TB_BOUND ? TT_UPPER : TT_EXACT;
}
