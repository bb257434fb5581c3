/*
 * Readies a search context for a new search: the position is refreshed first, then the counters,
 * stop flags and engine tables are reset, and last the clock fields and reporter are set.
 */
#include "search/context.h"

#include "io/clock.h"
#include "position/tables.h"
#include "search/engine.h"

void reset_search_state(search_context* s, const search_setup& setup) {
    s->exit_search = 0;
    s->ponder_stop = 0;
    s->quit_requested = 0;
    s->completed_depths = 0;
    s->node_limit = 0;
    s->root_filter_count = 0;
    s->nodes = 0;
    s->hash_hits = 0;
    s->poll_countdown = setup.first_poll;
    // When this is false, the progress countdown, qnodes and the best moves carry over, while
    // nodes and hash_hits restart regardless.
    if (setup.fresh_counters) {
        s->progress_countdown = setup.first_progress;
        s->qnodes = 0;
        s->pv[0][0].from = s->pv[0][0].to = 0;
        s->last_best.from = s->last_best.to = 0;
    }
    engines_begin_search(s, setup);
}

void begin_search(search_context* s, position* pos, const search_setup& setup, search_reporter* out) {
    refresh_material_and_phase(pos);
    reset_search_state(s, setup);
    if (s->table != nullptr && s->table->clusters != nullptr) tt_new_search(s->table);
    s->allotment = setup.allotment;
    // Multiplying before dividing matters in integers: 1005 ms gives 7035 / 10 = 703, while 7 / 10
    // taken first would be 0.
    s->ponderhit_allotment = static_cast<uint64_t>(setup.allotment) * 7 / 10;
    s->pondering = setup.ponder ? 1 : 0;
    s->start_time = now_ms();
    s->deadline = s->start_time + static_cast<uint64_t>(setup.allotment);
    s->soft_allotment = setup.soft_allotment;
    s->soft_from = s->start_time;
    s->reporter = out;
}
