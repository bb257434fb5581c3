// How the searches use the transposition table: the probe, the store, and
// the bookkeeping that keeps results which depend on the path to a node out
// of the table.
//
// A draw by repetition or by the fifty-move rule depends on the moves that led
// to a position, which its key does not hold. When the search finds such a
// draw, it notes the lowest undo-stack index the draw looked at: the earlier
// occurrence of the repeated position, or the move where the fifty-move count
// began. Every node hands its parent, in s->draw_floor, the lowest such index
// among the draws its returned value rests on: for a cutoff those under the
// move that cut (and the null-move searches), otherwise those under every
// move. A node whose value rests on a draw that looked back beyond the node
// itself (an index below its own) would have another value when reached by
// another path; its score is not stored, only its move, at a depth that
// never settles a node. A draw inside the node's own subtree that goes no
// further back than the node is the same on every path and does not count.
#pragma once

#include <climits>

#include "board/makemove.h"
#include "position/data.h"
#include "search/context.h"
#include "search/tt.h"

// The table the search uses, or null when there is none.
inline hash_table* table_in_use(const search_context* s) {
    return s->table != nullptr && s->table->clusters != nullptr ? s->table : nullptr;
}

// The undo-stack index a draw found at pos (check_draw said 1) looked back to.
int draw_reference(const position* pos);

// Notes a draw found at pos for the nodes above. Draws are rare among the
// nodes, so this stays out of the searches' own code.
[[gnu::cold]] void note_draw(search_context* s, const position* pos);

// Stores a node's result unless the search is stopping. A result that rests
// on a draw from before the node keeps only its move.
inline void tt_record(const search_context* s, hash_table* tt, const position* pos, int score, int bound, int depth,
                      int p, uint16_t move, int floor) {
    if (s->exit_search) return;
    const uint64_t key = tt_key(pos->hash_key, pos->color);
    if (floor < pos->stack_ply) {
        if (move != 0) tt_store(tt, key, 0, TT_LOWER, -1, move);
        return;
    }
    tt_store(tt, key, tt_score_to_table(score, p), bound, depth, move);
}

// Gives the table's move, when it is in the list, the highest rating, so that
// the sort puts it where the search begins.
inline void rate_table_move(move_entry* list, int n, uint16_t move) {
    if (move == 0) return;
    for (int i = 0; i < n; ++i)
        if (tt_same_move(list[i], move)) {
            list[i].score = INT16_MAX;
            return;
        }
}
