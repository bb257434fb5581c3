// The root moves a search may play and the one it answers with, the same
// for every engine: the "searchmoves" filter and the endgame tables' filter
// both keep the root to s->root_filter.
#pragma once

#include "position/data.h"
#include "search/context.h"

// Keeps the moves of list that the root may play (s->root_filter, when it
// holds any), in their order; returns how many.
int keep_root_moves(const search_context* s, move_entry* list, int n);

// After a search: the move to answer with, from the last completed
// iteration, as answer_from chooses it. The principal variation's first
// move is set to it.
const move_entry* finish_search(search_context* s, const move_entry* legal, int n);
