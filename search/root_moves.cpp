/*
 * Filters the root's moves in place and settles the final answer in pv[0][0].
 */
#include "search/root_moves.h"

#include "search/state.h"

int keep_root_moves(const search_context* s, move_entry* list, int n) {
    int kept = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < s->root_filter_count; ++j)
            if (same_move_of(s->root_filter[j], list[i])) {
                // kept never exceeds i, so this overwrites only entries already examined.
                list[kept++] = list[i];
                break;
            }
    return kept;
}

const move_entry* finish_search(search_context* s, const move_entry* legal, int n) {
    // A cut-off iteration may have changed the line's head, so last_best goes back first.
    if (s->exit_search) s->pv[0][0] = s->last_best;
    const move_entry* best = answer_from(s, legal, n);
    if (best != nullptr) s->pv[0][0] = *best;
    return best;
}
