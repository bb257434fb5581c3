/*
 * Turns the tables' ranking of the root moves into the filter that keep_root_moves works from.
 */
#include "search/tb_root.h"

#include "search/search.h"
#include "tb/syzygy.h"

int restrict_root_to_tables(search_context* s, const position* pos, move_entry* moves, int n) {
    tb::hits = 0;
    if (tb::largest() == 0 || n <= 0) return n;
    static tb::root_rank ranks[MAX_MOVES];
    const int kept = tb::rank_root_moves(pos, moves, n, tb::rule50, ranks);
    if (kept <= 0) return n;
    // Relies on the ranking having put the kept moves first in the list.
    for (int i = 0; i < kept; ++i) s->root_filter[i] = moves[i];
    s->root_filter_count = kept;
    return keep_root_moves(s, moves, n);
}
