#include "search/classic/lines.h"

#include "board/attack.h"
#include "board/movegen.h"
#include "search/poll.h"
#include "search/classic/search.h"
#include "search/classic/sort.h"
#include "search/state.h"

namespace {

// Puts move m with score v and the child's line behind it into the table,
// after every line that scores at least as much, and drops the line that
// falls off the end.
void keep_line(const search_context* s, root_lines* t, int wanted, const move_entry& m, int v) {
    int at = t->count;
    while (at > 0 && t->line[at - 1].score < v) --at;
    if (at >= wanted) return;
    const int last = t->count < wanted ? t->count : wanted - 1;
    for (int k = last; k > at; --k) t->line[k] = t->line[k - 1];
    if (t->count < wanted) ++t->count;
    root_line& l = t->line[at];
    l.score = v;
    l.pv[0] = m;
    const int child_end = s->pv_length[1];
    for (int j = 1; j < child_end; ++j) l.pv[j] = s->pv[1][j];
    l.length = child_end > 1 ? child_end : 1;
}

// The root of the iteration: the ordinary root's steps (poll, progress line,
// ordering, the null-move permission of the subtrees) with a table of lines
// in place of the single best move.
int multipv_root(search_context* s, position* pos, int depth, int wanted, root_lines* t) {
    t->count = 0;
    s->pv_length[0] = 0;
    move_entry list[MAX_MOVES];
    const int n = prepare_root(s, pos, depth, list);
    if (n < 0) {
        s->exit_search = 1;
        return -MATE;
    }
    if (n == 0) return mailbox_in_check(pos) ? -MATE : 0;
    int null_flag = 1;
    int number = 1;
    for (int i = n - 1; i >= 0; --i) {
        const move_entry m = list[i];
        // below the last line kept nothing counts; until the table is full
        // every move gets the full window
        const int alpha = t->count < wanted ? -MATE : t->line[wanted - 1].score;
        const int v = search_root_move(s, pos, m, number, n, alpha, MATE, depth, &null_flag);
        if (s->exit_search) break;
        if (v > alpha) {
            if (t->count == 0 || v > t->line[0].score) s->last_alpha = v;
            keep_line(s, t, wanted, m, v);
        }
        ++number;
    }
    return t->count > 0 ? t->line[0].score : -MATE;
}

}  // namespace

int multipv_iteration(search_context* s, position* pos, int depth, int wanted, root_lines* out) {
    if (wanted < 1) wanted = 1;
    if (wanted > MAX_LINES) wanted = MAX_LINES;
    s->last_best = s->pv[0][0];
    pos->ply = 0;
    s->depth = depth;
    const int score = multipv_root(s, pos, depth, wanted, out);
    // the best line stands where the ordinary iteration leaves its line
    if (out->count > 0) {
        const root_line& best = out->line[0];
        for (int j = 0; j < best.length; ++j) s->pv[0][j] = best.pv[j];
        s->pv_length[0] = best.length;
    }
    s->root_score = score;
    if (s->exit_search == 0) ++s->completed_depths;
    return score;
}
