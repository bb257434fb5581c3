/*
 * Prepares a search context for a new search: material and table phase first, then counters and
 * flags, then the clock. Some counters and the killer moves survive from the previous search
 * unless the setup asks for a fresh start.
 */
#include "search/context.h"

#include <initializer_list>

#include "io/clock.h"
#include "position/tables.h"

void clear_killers(search_context* s) {
    // Square 0 lies on the border, so a move from 0 to 0 can't be a real one.
    for (move_entry* table : {s->killer, s->killer2, s->mate_killer1, s->mate_killer2})
        for (int i = 0; i < MAX_PLY; ++i) table[i].from = table[i].to = 0;
}

void reset_search_state(search_context* s, const search_setup& setup) {
    s->exit_search = 0;
    s->ponder_stop = 0;
    s->quit_requested = 0;
    s->completed_depths = 0;
    // Both limits are wiped here, so a caller must set them after begin_search.
    s->node_limit = 0;
    s->root_filter_count = 0;
    s->nodes = 0;
    s->hash_hits = 0;
    s->poll_countdown = setup.first_poll;
    if (setup.fresh_counters) {
        s->progress_countdown = setup.first_progress;
        s->qnodes = 0;
        s->stats = search_statistics{};
        s->pv[0][0].from = s->pv[0][0].to = 0;
        s->last_best.from = s->last_best.to = 0;
    }
    if (setup.clear_killers) {
        for (int i = 0; i < MAX_PLY; ++i) s->null_cut[i] = 0;
        clear_killers(s);
    }
}

void begin_search(search_context* s, position* pos, const search_setup& setup, search_reporter* out) {
    refresh_material_and_phase(pos);
    reset_search_state(s, setup);
    if (s->table != nullptr && s->table->clusters != nullptr) tt_new_search(s->table);
    s->allotment = setup.allotment;
    // Seven tenths of the allotment, multiplied before dividing to keep precision: 1005 gives 703.
    s->ponderhit_allotment = static_cast<uint64_t>(setup.allotment) * 7 / 10;
    s->pondering = setup.ponder ? 1 : 0;
    s->start_time = now_ms();
    s->deadline = s->start_time + static_cast<uint64_t>(setup.allotment);
    s->reporter = out;
}
