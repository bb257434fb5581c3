// Move ordering: the ratings of the full-width and quiescence searches, the
// sort, and the killer tables the searches fill.
#pragma once

#include "board/movegen.h"
#include "position/data.h"
#include "search/context.h"
#include "search/state.h"

// Bonus of a move kind (castling, en passant, promotions), indexed by type.
extern const int value_index[21];
// Capture ratings [attacker code + 6][victim code + 6]: most valuable victim
// first, then least valuable attacker.
extern const int qm_rate[13][13];

// Rates the moves of pos for the full-width search and the root; k is the
// remaining depth of the node. At k of MAX_PLY or more the killers are not
// consulted.
void rate_moves(const search_context* s, const position* pos, move_entry* list, int count, int k);
// Rates the moves for the quiescence search: the base rating only.
void rate_moves_qs(const position* pos, move_entry* list, int count);
// Sorts by score, ascending, with a fixed gap sequence: equal scores end in
// the order this exact sequence of swaps leaves.
void shellsort(move_entry* list, int count);

// Records a cutoff of move m at remaining depth k with value v.
void store_killers(search_context* s, const move_entry& m, int k, int v);
// Records a quiescence cutoff of move m at ply p with value v.
void store_killers_qs(search_context* s, const move_entry& m, int p, int v);
