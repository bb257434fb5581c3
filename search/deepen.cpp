/*
 * Runs one thread's search depth by depth, asking the duties before each depth and telling them
 * how it ended.
 */
#include "search/deepen.h"

#include "search/engine.h"

int deepen(search_context* s, position* pos, const deepening& d, deepening_duties& duties) {
    const search_engine& engine = engine_of(*s);
    int depth = d.first_depth;
    for (; depth <= d.last_depth && s->exit_search == 0; ++depth) {
        if (!duties.may_start_depth(*s)) break;
        if (d.fresh_depths) engine.next_depth(s);
        const int score =
            d.lines > 1 ? engine.iterate_lines(s, pos, depth, d.lines, d.searching) : engine.iterate(s, pos, depth);
        // a depth cut short counts for nothing, and the loop ends
        if (s->exit_search != 0) {
            duties.depth_cut_short();
            // The continue still steps depth before the loop test fails, so a cut inside depth 5
            // returns 6.
            continue;
        }
        if (duties.depth_completed(s, pos, depth, score)) break;
    }
    return depth;
}
