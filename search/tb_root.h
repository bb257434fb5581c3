// The tables at the root of a search: the moves a search may play, kept to
// those that hold the best result the tables give.
#pragma once

#include "board/movegen.h"
#include "position/data.h"
#include "search/context.h"

// When the tables hold the position, keeps the root to the n moves of `moves`
// (those a "searchmoves" list left) that preserve the best result, through
// s->root_filter, and returns how many; else returns n and changes nothing.
// Sets the count of table hits to zero for the new search.
int restrict_root_to_tables(search_context* s, const position* pos, move_entry* moves, int n);
