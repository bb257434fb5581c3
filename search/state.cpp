/*
 * Converts scores for display and ties the search's best move to a legal entry.
 */
#include "search/state.h"

#include <algorithm>

int mate_moves(int score) {
    const int plies = MATE - (score < 0 ? -score : score);
    // Mating at ply 3 gives 3 / 2 + 1 = 2 moves.
    return score > 0 ? plies / 2 + 1 : plies / 2;
}

int printed_cp(int score) {
    const int size = score < 0 ? -score : score;
    // TB_WIN - 5 prints as 19995; mate scores clamp to 20000.
    const int cp = size >= TB_BOUND ? TABLE_CP - (TB_WIN - std::min(size, TB_WIN)) : std::min(size, TABLE_CP - MAX_PLY - 1);
    return score < 0 ? -cp : cp;
}

const move_entry* answer_from(const search_context* s, const move_entry* legal, int n) {
    const move_entry& best = s->pv[0][0];
    for (int i = 0; i < n; ++i)
        if (same_move_of(legal[i], best)) return &legal[i];
    return n > 0 ? &legal[0] : nullptr;
}
