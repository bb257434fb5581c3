// The endgame tables in the search: at the root, the moves a search may play,
// kept to those that hold the best result the tables give; inside the tree,
// the score a table hit settles a node with.
#pragma once

#include "board/movegen.h"
#include "position/data.h"
#include "search/context.h"
#include "search/state.h"

// A table win at ply p scores TB_WIN - p: beyond any evaluation, below every
// mate score, and nearer wins higher.
constexpr int TB_WIN = MATE_BOUND - 1000;

// When the tables hold the position, keeps the root to the n moves of `moves`
// (those a "searchmoves" list left) that preserve the best result, through
// s->root_filter, and returns how many; else returns n and changes nothing.
// Sets the count of table hits to zero for the new search.
int restrict_root_to_tables(search_context* s, const position* pos, move_entry* moves, int n);

// For a node inside the tree (not the root) at remaining depth `depth` and
// distance `p` from the root: true when the tables settle it, with its score
// in *score, from the side to move's view. Only a node just after a capture
// or pawn move (the halfmove clock at 0) at remaining depth at most
// SyzygyProbeDepth is probed, so that the search pays for a probe only where
// the material has just changed. A result the fifty-move rule turns (with
// Syzygy50MoveRule on) scores as a draw, one point off towards its side.
bool table_score(const position* pos, int depth, int p, int* score);
