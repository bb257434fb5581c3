#include "search/classic/search.h"

#include <cassert>
#include <climits>

#include "board/attack.h"
#include "board/bitboard.h"
#include "board/captures.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "search/classic/classic_state.h"
#include "search/classic/lines.h"
#include "search/engine.h"
#include "search/poll.h"
#include "search/root_moves.h"
#include "search/classic/sort.h"
#include "search/state.h"
#include "search/classic/table_use.h"
#include "search/tb_search.h"

namespace {

// The king of colour Us is attacked: king_in_danger (search/checks.h) with
// the colour as a template argument, so that each colour's test is compiled
// with its own constants and inlined into this search's nodes. Called
// through king_in_danger instead, the compiler keeps the test out of line
// and "vorn bench 4" runs 1% to 4% more instructions (callgrind), so this
// search keeps this copy.
template <int Us>
inline bool king_attacked_inline(const position* p) {
    constexpr int Them = -Us;
    const int k = bb::index_of(Us == WHITE ? p->w_king : p->b_king);
    const uint64_t* s = p->bb + 7;
    if ((bb::knight_attacks[k] & s[KNIGHT * Them]) | (bb::king_attacks[k] & s[KING * Them]) |
        (bb::pawn_attacks[Us == WHITE ? 1 : 0][k] & s[PAWN * Them]))
        return true;
    const uint64_t occ = p->occ[0] | p->occ[1];
    const uint64_t queens = s[QUEEN * Them];
    return (bb::rook_attacks(k, occ) & (s[ROOK * Them] | queens)) != 0 ||
           (bb::bishop_attacks(k, occ) & (s[BISHOP * Them] | queens)) != 0;
}

// 1 when the side to move is in check.
inline int side_in_check(const position* p) {
    const bool r = p->color == WHITE ? king_attacked_inline<WHITE>(p) : king_attacked_inline<BLACK>(p);
    assert(r == (mailbox_in_check(p) != 0));
    return r ? 1 : 0;
}

// True when the move just made by the side not to move left its own king
// attacked. Only a piece on a line through its king, or an en-passant capture
// (which also lifts the captured pawn), can do that when the mover was not in
// check; every other move skips the test.
inline bool exposes_own_king(const position* pos, const move_entry& m) {
    if (pos->color == BLACK) {
        const int k = pos->w_king;
        return (m.type == MV_EP || aligned[m.from][k] != 0) && king_attacked_inline<WHITE>(pos);
    }
    const int k = pos->b_king;
    return (m.type == MV_EP || aligned[m.from][k] != 0) && king_attacked_inline<BLACK>(pos);
}

// The clock and input poll of a node, every 1024 nodes of the given
// countdown: true when the search must stop, which sets its flag.
inline bool poll_stops(search_context* s, int* countdown, int margin) {
    if (*countdown >= 0) return false;
    if (poll_says_stop(s, margin)) {
        s->exit_search = 1;
        return true;
    }
    *countdown = 1024;
    return false;
}

// A cutoff of move m at remaining depth k with value v, the first move
// searched or a later one: the killers and the statistics.
inline void note_cutoff(classic_state& c, const move_entry& m, int k, int v, bool first) {
    store_killers(c, m, k, v);
    if (first) ++c.stats.first_move_cutoffs;
    else ++c.stats.later_cutoffs;
}

// The periodic line that shows the search is alive, a quarter of a million
// full-width nodes apart.
inline void report_progress(search_context* s) {
    if (s->progress_countdown < 0 && s->exit_search == 0) {
        if (s->reporter != nullptr) s->reporter->progress(*s);
        s->progress_countdown = 262144;
    }
}

}  // namespace

namespace {

// The quiescence search proper. `known_check` is 1 or 0 when the caller has
// already tested whether the side to move is in check (the full-width search
// tests every move it makes), -1 when this node must test it itself. The
// Classic state of s is made.
int quiescence(search_context* s, position* pos, int alpha, int beta, int depth, int pv_flag, int known_check) {
    classic_state& c = *s->classic;
    const int p = pos->ply;
    --c.qs_poll_countdown;
    ++s->qnodes;
    if (p < MAX_PLY) s->pv_length[p] = p;
    // no line from here can do better than alpha
    if (alpha > MATE - 1 - p) return alpha;
    if (check_draw(pos)) {
        note_draw(c, pos);
        return 0;
    }
    if (poll_stops(s, &c.qs_poll_countdown, 10)) return alpha;
    s->sel_depth = p + s->depth;

    const int stand = classic_eval(pos);
    // hopeless even with a gain of 700, in check or not
    if (alpha > stand + 700) return stand;
    const int in_check = known_check >= 0 ? known_check : side_in_check(pos);
    assert(in_check == side_in_check(pos));
    if (!in_check && stand >= beta) return stand;
    if (depth <= 0 || p >= MAX_PLY) return stand;

    move_entry* list = s->captures[p];
    const int n = in_check ? generate_legal_moves(pos, list) : makepseudocaptures(pos, list);
    if (stand > alpha) alpha = stand;
    if (n == 0) return in_check ? p - MATE : alpha;
    move_order order(list, n);
    if (n > 3) {
        rate_moves_qs(pos, list, n);
        order.rated();
    }
    for (int i = n - 1; i >= 0; --i) {
        const move_entry m = order.at(i);
        domove(m, pos);
        // captures come unchecked from their generator
        if (!in_check && exposes_own_king(pos, m)) {
            undomove(pos);
            continue;
        }
        ++s->nodes;
        const int v = -quiescence(s, pos, -beta, -alpha, depth - 1, 1, -1);
        undomove(pos);
        if (v >= beta) {
            store_killers_qs(c, m, p, v);
            return beta + 1;
        }
        if (v > alpha) {
            alpha = v;
            s->last_alpha = v;
            if (pv_flag) update_pv(s, p, m);
        }
    }
    return alpha;
}

}  // namespace

int qsearch(search_context* s, position* pos, int alpha, int beta, int depth, int pv_flag) {
    classic_of(s);
    return quiescence(s, pos, alpha, beta, depth, pv_flag, -1);
}

template <bool Table>
int full_width_with(search_context* s, position* pos, int alpha, int beta, int depth, int null_ok, int in_check);

namespace {

// What null_move returns when the null move cuts the node.
constexpr int NULL_MOVE_CUT = -1;

// The null move: let the opponent move twice; if even that fails to reach
// beta, and a reduced search confirms it, the node is cut. A node whose
// parent was cut so (two plies up) skips it and clears the flag. Returns
// NULL_MOVE_CUT, or the depth the node searches deeper: 1 when passing loses
// to a mate, 0 otherwise.
template <bool Table>
int null_move(search_context* s, classic_state& c, position* pos, int alpha, int beta, int depth, int null_ok,
              int in_check, node_table<Table>& t) {
    const int p = pos->ply;
    if (p > 1 && c.null_cut[p - 2]) {
        c.null_cut[p - 2] = 0;
        return 0;
    }
    if (depth <= 1 || null_ok != 1 || beta >= pos->color * pos->material) return 0;
    ++c.stats.null_move_calls;
    pos->color = -pos->color;
    t.child_begins(c);
    // the side now to move is not in check: the side that passed moved last
    const int v = -full_width_with<Table>(s, pos, -beta, -beta + 1, depth - 1 - s->settings->null_move_reduction, 1, 0);
    pos->color = -pos->color;
    t.null_searched(c);
    if (v >= beta) {
        t.child_begins(c);
        const int w = full_width_with<Table>(s, pos, alpha, beta, depth - 5, 0, in_check);
        t.null_searched(c);
        if (w >= beta) {
            ++c.stats.null_move_cutoffs;
            c.null_cut[p] = 1;
            t.null_cut(s, c, pos, beta, p);
            return NULL_MOVE_CUT;
        }
    }
    // passing loses to a mate: look one ply deeper
    return v < -MATE_BOUND ? 1 : 0;
}

}  // namespace

// The full-width search, built twice: with the table and without it, so that
// a search without a table pays nothing for the table's bookkeeping. The
// Classic state of s is made.
template <bool Table>
int full_width_with(search_context* s, position* pos, int alpha, int beta, int depth, int null_ok, int in_check) {
    assert(in_check == side_in_check(pos));
    classic_state& c = *s->classic;
    const int p = pos->ply;
    --s->progress_countdown;
    --s->poll_countdown;
    s->pv_length[p] = p;
    if (alpha > MATE - 1 - p) return alpha;
    if (poll_stops(s, &s->poll_countdown, 20)) return alpha;
    if (p != 0 && check_draw(pos)) {
        note_draw(c, pos);
        return 0;
    }
    s->sel_depth = s->depth;
    // the endgame tables settle a node just after a capture or pawn move; the
    // result is the position's own, whatever the path, and is kept with the
    // bound it is known to (no draw it rests on: the draw floor stays as the
    // parent set it)
    int table_value;
    if (p != 0 && table_score(*s->settings, pos, depth, p, &table_value)) {
        if constexpr (Table)
            tt_record(s, s->table, pos, table_value, table_score_bound(table_value), depth < 64 ? depth : 64, p, 0,
                      INT_MAX);
        return table_value;
    }

    // leaves: remaining depth used up (or absurdly large), or the last row of
    // the per-ply tables reached
    if (depth <= 0 || depth > 64 || p >= MAX_PLY - 1)
        return s->settings->quiescence == 1 ? quiescence(s, pos, alpha, beta, 64, 1, in_check) : classic_eval(pos);

    // the table may settle the node, and otherwise names the move to try first
    node_table<Table> t(alpha, depth);
    int settled;
    if (t.settles(s, c, pos, alpha, beta, p, &settled)) return settled;
    report_progress(s);
    const int extra = null_move<Table>(s, c, pos, alpha, beta, depth, null_ok, in_check, t);
    if (extra == NULL_MOVE_CUT) return beta;
    depth += extra;

    move_entry* list = s->moves[p];
    const int n = generate_legal_moves(pos, list, in_check != 0);
    if (n == 0) return in_check ? p - MATE : 0;
    move_order order(list, n);
    if (n > 1) {
        rate_moves(c, pos, list, n, depth);
        // the table's move gets the top rating, so that it is searched first
        if constexpr (Table) rate_table_move(list, n, t.move);
        order.rated();
    }
    for (int i = n - 1; i >= 0; --i) {
        const move_entry m = order.at(i);
        domove(m, pos);
        const int gives_check = side_in_check(pos);
        // a null move may follow a quiet move that gives no check
        const int quiet = !gives_check && m.type == MV_NORMAL && m.captured == 0;
        ++s->nodes;
        t.child_begins(c);
        const int v = -full_width_with<Table>(s, pos, -beta, -alpha, depth - 1 + gives_check, quiet, gives_check);
        undomove(pos);
        t.move_searched(c);
        if (v >= beta) {
            note_cutoff(c, m, depth, v, i == n - 1);
            t.cut(s, c, pos, beta, p, m);
            return beta;
        }
        if (v > alpha) {
            alpha = v;
            s->last_alpha = v;
            update_pv(s, p, m);
            t.raised(m);
        }
    }
    t.all_searched(s, c, pos, alpha, p);
    return alpha;
}

int full_width_search(search_context* s, position* pos, int alpha, int beta, int depth, int null_ok, int in_check) {
    classic_of(s);
    return table_in_use(s) != nullptr ? full_width_with<true>(s, pos, alpha, beta, depth, null_ok, in_check)
                                      : full_width_with<false>(s, pos, alpha, beta, depth, null_ok, in_check);
}

int prepare_root(search_context* s, position* pos, int depth, move_entry* list) {
    if (s->poll_countdown < 0) {
        if (poll_says_stop(s, 20)) return -1;
        s->poll_countdown = 1024;
    }
    s->sel_depth = s->depth;
    report_progress(s);
    int n = generate_legal_moves(pos, list);
    if (s->root_filter_count > 0) n = keep_root_moves(s, list, n);
    hash_table* const tt = table_in_use(s);
    if (n > 1) {
        rate_moves(classic_of(s), pos, list, n, depth);
        // with a table the best move of the iteration before comes first
        tt_entry found;
        if (tt != nullptr)
            if (const tt_entry* e = tt_probe(tt, tt_key(pos->hash_key, pos->color), &found)) {
                ++s->hash_hits;
                rate_table_move(list, n, e->move);
            }
        shellsort(list, n);
    }
    return n;
}

int search_root_move(search_context* s, position* pos, const move_entry& m, int number, int n, int alpha, int beta,
                     int depth, int* null_flag) {
    s->current_move = m;
    s->current_move_number = number;
    s->root_moves = n;
    domove(m, pos);
    const int gives_check = side_in_check(pos);
    // after the first checking root move no subtree may start with a null move
    if (gives_check) *null_flag = 0;
    ++s->nodes;
    const int v = -full_width_search(s, pos, -beta, -alpha, depth - 1, *null_flag, gives_check);
    undomove(pos);
    return v;
}

int root(search_context* s, position* pos, int alpha, int beta, int depth) {
    const int p = pos->ply;
    s->pv_length[p] = p;
    move_entry list[MAX_MOVES];
    const int n = prepare_root(s, pos, depth, list);
    if (n < 0) {
        s->exit_search = 1;
        return alpha;
    }
    if (n == 0) return side_in_check(pos) ? p - MATE : 0;
    hash_table* const tt = table_in_use(s);
    int null_flag = 1;
    int number = 1;
    for (int i = n - 1; i >= 0; --i) {
        const move_entry m = list[i];
        const int v = search_root_move(s, pos, m, number, n, alpha, beta, depth, &null_flag);
        if (v >= beta) {
            note_cutoff(classic_of(s), m, depth, v, i == n - 1);
        }
        if (v > alpha) {
            s->last_alpha = v;
            update_pv(s, p, m);
            alpha = v;
        }
        ++number;
    }
    // the root keeps its move only: its score rests on the game's history
    if (tt != nullptr && s->exit_search == 0 && s->pv_length[p] > p)
        tt_store(tt, tt_key(pos->hash_key, pos->color), 0, TT_LOWER, -1, tt_pack_move(s->pv[p][p]));
    return alpha;
}

int search_iteration(search_context* s, position* pos, int depth) {
    s->last_best = s->pv[0][0];
    pos->ply = 0;
    s->depth = depth;
    s->root_score = root(s, pos, -MATE, MATE, depth);
    if (s->exit_search == 0) ++s->completed_depths;
    return s->root_score;
}

namespace {

// The Classic search as the shared search sees it: its lines search is
// search/classic/lines.cpp, its tables are the Classic state, made on the
// first search of a context, a search that begins clears the killers and
// the null-move flags when asked and starts the statistics afresh with the
// other counts, and every depth of a go search starts with the null-move
// flags cleared. What it learns is kept across searches and games: forget
// and a new game leave it.
struct classic_search_engine final : search_engine {
    int iterate(search_context* s, position* pos, int depth) const override { return search_iteration(s, pos, depth); }
    int iterate_lines(search_context* s, position* pos, int depth, int wanted, root_lines* out) const override {
        return multipv_iteration(s, pos, depth, wanted, out);
    }
    void begin_search(search_context* s, const search_setup& setup) const override {
        // a context without the state has nothing to clear: it is made clear
        classic_state* c = s->classic.get();
        if (c == nullptr) return;
        if (setup.fresh_counters) c->stats = search_statistics{};
        if (setup.clear_killers) {
            c->clear_null_cuts();
            c->clear_killers();
        }
    }
    void next_depth(search_context* s) const override { classic_of(s).clear_null_cuts(); }
    search_statistics statistics(const search_context& s) const override {
        return s.classic != nullptr ? s.classic->stats : search_statistics{};
    }
    void make_tables(search_context* s) const override { classic_of(s); }
    bool has_tables(const search_context& s) const override { return s.classic != nullptr; }
};

}  // namespace

const search_engine& classic_engine() {
    static const classic_search_engine e;
    return e;
}
