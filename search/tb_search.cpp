#include "search/tb_search.h"

#include "search/search.h"
#include "tb/syzygy.h"

int restrict_root_to_tables(search_context* s, const position* pos, move_entry* moves, int n) {
    tb::hits = 0;
    if (tb::largest() == 0 || n <= 0) return n;
    static tb::root_rank ranks[MAX_MOVES];
    const int kept = tb::rank_root_moves(pos, moves, n, tb::rule50, ranks);
    if (kept <= 0) return n;
    for (int i = 0; i < kept; ++i) s->root_filter[i] = moves[i];
    s->root_filter_count = kept;
    return keep_root_moves(s, moves, n);
}

bool table_probe_score(const position* pos, int depth, int p, int* score) {
    if (pos->fifty != 0 || depth < tb::probe_depth) return false;
    int wdl = 0;
    if (!tb::probe_wdl(pos, &wdl)) return false;
    switch (wdl) {
        case tb::WIN: *score = TB_WIN - p; break;
        case tb::LOSS: *score = -TB_WIN + p; break;
        case tb::CURSED_WIN: *score = tb::rule50 ? 1 : TB_WIN - p; break;
        case tb::BLESSED_LOSS: *score = tb::rule50 ? -1 : -TB_WIN + p; break;
        default: *score = 0; break;
    }
    return true;
}
