#include "search/tb_search.h"

#include "search/root_moves.h"
#include "tb/syzygy.h"

namespace {

// The root's result from its best move's rank (see tb::rank_root_moves): sure
// wins rank above 1000000, wins the fifty-move rule spoils above 0, draws at
// 0, losses it saves from -1000000 up, sure losses below.
int root_result(int rank) {
    if (rank > 1000000) return tb::WIN;
    if (rank > 0) return tb::CURSED_WIN;
    if (rank == 0) return tb::DRAW;
    if (rank >= -1000000) return tb::BLESSED_LOSS;
    return tb::LOSS;
}

// The score of a table result (tb::LOSS .. tb::WIN) at ply p: wins and
// losses on the table band, nearer ones farther out; a result the fifty-move
// rule turns, with Syzygy50MoveRule on, one point off a draw towards its side.
int result_score(int wdl, int p, bool rule50) {
    switch (wdl) {
        case tb::WIN: return TB_WIN - p;
        case tb::LOSS: return -TB_WIN + p;
        case tb::CURSED_WIN: return rule50 ? 1 : TB_WIN - p;
        case tb::BLESSED_LOSS: return rule50 ? -1 : -TB_WIN + p;
        default: return 0;
    }
}

}  // namespace

int shown_root_score(const search_context& s, int score) {
    if (s.root_table == ROOT_NOT_IN_TABLES || score > MATE_BOUND || score < -MATE_BOUND) return score;
    return result_score(s.root_table, 0, s.settings->syzygy_rule50);
}

int restrict_root_to_tables(search_context* s, const position* pos, move_entry* moves, int n) {
    tb::hits.store(0, std::memory_order_relaxed);
    s->root_table = ROOT_NOT_IN_TABLES;
    if (tb::largest() == 0 || n <= 0) return n;
    tb::root_rank ranks[MAX_MOVES];
    const int kept = tb::rank_root_moves(pos, moves, n, s->settings->syzygy_rule50, ranks);
    if (kept <= 0) return n;
    s->root_table = root_result(ranks[0].rank);
    for (int i = 0; i < kept; ++i) s->root_filter[i] = moves[i];
    s->root_filter_count = kept;
    return keep_root_moves(s, moves, n);
}

bool table_probe_score(const engine_settings& settings, const position* pos, int depth, int p, int* score) {
    if (pos->fifty != 0 || depth < settings.syzygy_probe_depth) return false;
    int wdl = 0;
    if (!tb::probe_wdl(pos, &wdl)) return false;
    *score = result_score(wdl, p, settings.syzygy_rule50);
    return true;
}
