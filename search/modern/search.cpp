#include "search/modern/search.h"

#include <algorithm>
#include <cmath>

#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/nnue/builtin.h"
#include "eval/nnue/inference.h"
#include "search/checks.h"
#include "search/modern/draws.h"
#include "search/engine.h"
#include "search/modern/exchange.h"
#include "search/modern/modern_state.h"
#include "search/multipv.h"
#include "search/modern/null_move.h"
#include "search/modern/picker.h"
#include "search/poll.h"
#include "search/root_moves.h"
#include "search/state.h"
#include "search/modern/static_eval.h"
#include "search/tb_search.h"


modern_state::modern_state() {
    history.clear();
    // the accumulators of the built-in network are made with the rest of
    // the tables, before any search, so that a search needs no memory
    if (const nnue::network* net = nnue::builtin_network()) accumulators.reserve(net->hidden);
    for (int d = 0; d < MAX_PLY; ++d)
        for (int m = 0; m < MAX_MOVES; ++m)
            reduction[d][m] = d == 0 || m == 0 ? 0
                                               : static_cast<int>(0.75 + std::log(d) * std::log(m) / 2.25);
}

void modern_state::forget() {
    history.clear();
    for (ply_info& p : stack) p = ply_info{};
    for (root_move& r : roots) r = root_move{};
    root_count = 0;
    last_score = 0;
}

modern_state& modern_of(search_context* s) {
    if (!s->modern) s->modern = std::make_shared<modern_state>();
    return *s->modern;
}

namespace {

constexpr int INF = MATE + 1;

// Everything one node needs: the context, the board, the state, the table.
struct walker {
    search_context* s;
    position* pos;
    modern_state* st;
    hash_table* tt;
    meval::eval_context* ev;  // the evaluation's caches of this thread; null: the default
    // the network the search evaluates by, and its accumulators along the
    // line; null: the hand-made evaluation
    const nnue::network* net;
    nnue::accumulator_stack* acc;
};

// A network's score stays an evaluation, far from the endgame tables' and
// the mate scores, whatever file was loaded.
constexpr int NETWORK_SCORE_LIMIT = 100000;

// The static value of the position the walker stands at, from the side to
// move's view.
int evaluate(const walker& w) {
    if (w.net == nullptr) return modern_evaluate(w.pos, w.ev);
    const int v = nnue::evaluate(*w.net, w.acc->current(), w.pos->color);
    return std::clamp(v, -NETWORK_SCORE_LIMIT, NETWORK_SCORE_LIMIT);
}

bool is_mate_score(int v) { return v > MATE_BOUND || v < -MATE_BOUND; }

// A mate or an endgame table's win or loss: a score no margin applies to.
bool is_decisive(int v) { return v >= TB_BOUND || v <= -TB_BOUND; }

// The side to move has a piece other than pawns and king: a null move is
// then seldom the best it has (no zugzwang).
bool has_pieces(const position* pos) {
    const int* c = pos->piece_count + 5;
    const int u = pos->color;
    return c[KNIGHT * u] + c[BISHOP * u] + c[ROOK * u] + c[QUEEN * u] > 0;
}

// Looks at the clock and the input now and then; true when the search must
// unwind.
bool must_stop(search_context* s) {
    if (s->exit_search) return true;
    if (--s->poll_countdown < 0) {
        s->poll_countdown = 1024;
        if (poll_says_stop(s, 20)) s->exit_search = 1;
    }
    if (--s->progress_countdown < 0 && s->exit_search == 0) {
        if (s->reporter != nullptr) s->reporter->progress(*s);
        s->progress_countdown = 262144;
    }
    return s->exit_search != 0;
}

// Makes a move and notes it on the stack of ply p.
void make(walker& w, int p, const move_entry& m) {
    ply_info& here = w.st->at(p);
    here.move = m;
    here.null_move = false;
    here.piece_square = piece_square(w.pos->board[m.from], m.to);
    domove(m, w.pos);
    if (w.net != nullptr) w.acc->push(*w.pos, m);
    VORN_ASSERT_ACCUMULATORS(w.net, w.acc, w.pos);
    ++w.s->nodes;
}

// Takes back the move made last.
void unmake(walker& w) {
    undomove(w.pos);
    if (w.net != nullptr) w.acc->pop();
    VORN_ASSERT_ACCUMULATORS(w.net, w.acc, w.pos);
}

// ---------------------------------------------------------------------------
// The quiescence search

int quiescence(walker& w, int alpha, int beta, bool in_check) {
    search_context* s = w.s;
    position* pos = w.pos;
    const int p = pos->ply;
    ++s->qnodes;
    if (p < MAX_PLY) s->pv_length[p] = p;
    if (must_stop(s)) return 0;
    if (p > s->sel_depth) s->sel_depth = p;
    // 1. draws, and the end of the per-ply tables
    if (rules_draw(pos, in_check)) return 0;
    if (p >= MAX_PLY - 1) return evaluate(w);

    // 2. the table: any stored bound that settles the window
    const uint64_t key = tt_key(pos->hash_key, pos->color);
    tt_entry found;
    const tt_entry* e = tt_probe(w.tt, key, &found);
    uint16_t tt_move = 0;
    if (e != nullptr) {
        ++s->hash_hits;
        tt_move = e->move;
        const int v = tt_score_from_table(e->score, p);
        const int bound = e->info & 3;
        if (e->depth >= 0 && ((bound == TT_LOWER && v >= beta) || (bound == TT_UPPER && v <= alpha) || bound == TT_EXACT))
            return v;
    }

    // 3. stand pat, unless in check
    int best = -INF;
    int stand = -INF;
    if (!in_check) {
        stand = evaluate(w);
        if (stand >= beta) return stand;
        if (stand > alpha) alpha = stand;
        best = stand;
    }

    // 4. captures (every move in check), best first
    move_entry* room = s->captures[p];
    modern_state* st = w.st;
    move_picker picker = in_check ? move_picker(pos, st, room, tt_move, p, true)
                                  : move_picker(move_picker::captures_only{}, pos, st, room, tt_move, p);
    const int alpha0 = alpha;
    uint16_t best_move = 0;
    move_entry m;
    while (picker.next(&m)) {
        if (!in_check) {
            // 5. delta pruning: even the captured piece cannot lift the score to alpha
            const int gain = exchange_value(m.captured) + (promotion_kind(m) != 0 ? 800 : 0);
            if (stand + gain + 200 <= alpha) continue;
            // 6. captures that lose material are not worth a look
            if (!see_at_least(pos, m, 0)) continue;
        }
        make(w, p, m);
        // captures come from their generator unchecked for legality
        if (!in_check && mover_exposed(pos)) {
            unmake(w);
            --s->nodes;
            continue;
        }
        const int v = -quiescence(w, -beta, -alpha, in_check_now(pos));
        unmake(w);
        if (s->exit_search) return 0;
        if (v > best) {
            best = v;
            if (v > alpha) {
                alpha = v;
                best_move = tt_pack_move(m);
                if (p < MAX_PLY - 1) update_pv(s, p, m);
                if (v >= beta) break;
            }
        }
    }
    // 7. in check with every evasion searched and none found: mated
    if (in_check && best == -INF) return p - MATE;
    const int bound = best >= beta ? TT_LOWER : best > alpha0 ? TT_EXACT : TT_UPPER;
    tt_store(w.tt, key, tt_score_to_table(best, p), bound, 0, best_move);
    return best;
}

// ---------------------------------------------------------------------------
// The full-width search

template <bool PV>
int search(walker& w, int alpha, int beta, int depth, bool in_check);

// What the table says about a node, read once.
struct table_view {
    bool found = false;
    uint16_t move = 0;
    int score = 0;
    int bound = TT_NONE;
    int depth = -1;
};

table_view read_table(walker& w, int p) {
    table_view t;
    tt_entry entry;
    if (const tt_entry* e = tt_probe(w.tt, tt_key(w.pos->hash_key, w.pos->color), &entry)) {
        t.found = true;
        ++w.s->hash_hits;
        t.move = e->move;
        t.score = tt_score_from_table(e->score, p);
        t.bound = e->info & 3;
        t.depth = e->depth;
    }
    return t;
}

// The stored bound settles a node searched to depth with (alpha, beta).
bool table_cuts(const table_view& t, int alpha, int beta, int depth) {
    if (!t.found || t.depth < depth) return false;
    return (t.bound == TT_LOWER && t.score >= beta) || (t.bound == TT_UPPER && t.score <= alpha) ||
           t.bound == TT_EXACT;
}

// The null move: pass, and if a reduced search still fails high the node is
// cut. The reduction grows with depth and with the margin above beta.
bool null_move_cuts(walker& w, int beta, int depth, int eval, int p, int* out) {
    ply_info& here = w.st->at(p);
    if (depth < 3 || eval < beta || is_mate_score(beta) || !has_pieces(w.pos)) return false;
    if (w.st->at(p - 1).null_move || w.pos->stack_ply >= STACK_SIZE - 2) return false;
    const int r = 3 + depth / 3 + std::min(3, (eval - beta) / 200);
    here.null_move = true;
    here.piece_square = -1;
    w.st->at(p + 1).double_extensions = here.double_extensions;
    do_null_move(w.pos);
    if (w.net != nullptr) w.acc->push_same();
    VORN_ASSERT_ACCUMULATORS(w.net, w.acc, w.pos);
    const int v = -search<false>(w, -beta, -beta + 1, depth - 1 - r, false);
    undo_null_move(w.pos);
    if (w.net != nullptr) w.acc->pop();
    VORN_ASSERT_ACCUMULATORS(w.net, w.acc, w.pos);
    here.null_move = false;
    if (w.s->exit_search || v < beta) return false;
    *out = v > MATE_BOUND ? beta : v;
    return true;
}

// Rewards the quiet move that cut off and punishes the quiet moves tried
// before it; the killers and the counter move learn it too.
void reward_quiet(walker& w, int p, const move_entry& best, const move_entry* tried, int n_tried, int depth) {
    modern_state* st = w.st;
    move_history& h = st->history;
    const int bonus = history_bonus(depth);
    const int prev1 = st->at(p - 1).piece_square;
    const int prev2 = st->at(p - 2).piece_square;
    auto adjust = [&](const move_entry& m, int b) {
        const int ps = piece_square(w.pos->board[m.from], m.to);
        history_update(h.butterfly_of(w.pos->color, m), b);
        if (prev1 >= 0) history_update(&h.continuation[prev1][ps], b);
        if (prev2 >= 0) history_update(&h.continuation[prev2][ps], b);
    };
    adjust(best, bonus);
    for (int i = 0; i < n_tried; ++i)
        if (!same_move_of(tried[i], best)) adjust(tried[i], -bonus);
    ply_info& here = st->at(p);
    if (!same_move_of(here.killer[0], best)) {
        here.killer[1] = here.killer[0];
        here.killer[0] = best;
    }
    if (prev1 >= 0) h.counter[prev1] = best;
}

// The static value of a node not in check, sharpened by a stored bound that
// lies on the right side of it.
int node_eval(walker& w, const table_view& t) {
    int eval = evaluate(w);
    if (t.found && !is_mate_score(t.score) &&
        (t.bound == TT_EXACT || (t.bound == TT_LOWER && t.score > eval) || (t.bound == TT_UPPER && t.score < eval)))
        eval = t.score;
    return eval;
}

// The reduction of a late quiet move, the number-th at remaining depth.
int late_reduction(walker& w, int depth, int number, bool pv, bool improving, bool killer, int history) {
    int r = w.st->reduction[std::min(depth, MAX_PLY - 1)][std::min(number, MAX_MOVES - 1)];
    if (pv) r -= 1;
    if (!improving) r += 1;
    if (killer) r -= 1;
    r -= history / 8192;
    return r;
}

// The singular test: at nodes this deep, a move of the table whose score
// is a lower bound at most this many plies shallower than the node, the
// other moves must stay SINGULAR_MARGIN a ply below it.
constexpr int SINGULAR_DEPTH = 7;
constexpr int SINGULAR_TABLE_DEPTH = 3;
constexpr int SINGULAR_MARGIN = 2;
// Two plies when the other moves fall this far below as well, at most this
// often on one line, so that the extensions cannot grow without end.
constexpr int DOUBLE_MARGIN = 25;
constexpr int MAX_DOUBLE_EXTENSIONS = 6;

// Whether the node at ply p asks if the table's move is singular: not the
// root, not a node that leaves a move out already, not a mate's or an
// endgame table's score, and not beyond twice the iteration's depth, where
// more plies would only feed lines that are long already.
bool singular_candidate(const walker& w, const table_view& t, int depth, int p, uint16_t excluded) {
    return p > 0 && excluded == 0 && depth >= SINGULAR_DEPTH && t.move != 0 &&
           (t.bound == TT_LOWER || t.bound == TT_EXACT) && t.depth >= depth - SINGULAR_TABLE_DEPTH &&
           !is_decisive(t.score) && p < 2 * w.s->depth;
}

// What the singular test found: the table's move's extension, or a cut of
// the whole node at value.
struct singular_answer {
    int extension;
    bool cuts;
    int value;
};

// The node's other moves get a zero window a little below the table's
// score, with the table's move left out.
template <bool PV>
singular_answer singular_test(walker& w, const table_view& t, int beta, int depth, int p, bool in_check) {
    ply_info& here = w.st->at(p);
    const int singular_beta = t.score - SINGULAR_MARGIN * depth;
    here.excluded = t.move;
    const int v = search<false>(w, singular_beta - 1, singular_beta, (depth - 1) / 2, in_check);
    here.excluded = 0;
    if (v < singular_beta) {
        // every other move falls short: the table's move is searched one
        // ply deeper, two when it is far ahead, off the principal
        // variation and while the line has few such double extensions
        const bool far_ahead =
            !PV && v < singular_beta - DOUBLE_MARGIN && here.double_extensions < MAX_DOUBLE_EXTENSIONS;
        return {far_ahead ? 2 : 1, false, 0};
    }
    // another move holds beta too: more than one move cuts, so the node does
    if (singular_beta >= beta) return {0, true, singular_beta};
    // the table's move is expected to cut but is not alone: a ply less for it
    return {t.score >= beta ? -1 : 0, false, 0};
}

// What the search of one move needs to know about it.
struct move_facts {
    bool quiet;
    bool killer;
    bool gives_check;
    bool improving;  // the node's static value rose since our last move
    int number;      // its place among the moves searched at the node
    int extension;   // the plies the singular test adds (or takes), 0 when it said nothing
};

// Searches move m, just made at a node of remaining depth `depth`: a late
// quiet move gets a reduced look first and a full one when it fails high;
// every move but the first of a principal variation node gets a zero window,
// and at such a node a move that lands inside the window is searched again
// with the full window.
template <bool PV>
int search_move(walker& w, const move_picker& picker, const move_entry& m, const move_facts& f, int alpha, int beta,
                int depth) {
    // 11. the singular test's extension, or else the check extension
    const int new_depth = depth - 1 + (f.extension != 0 ? f.extension : f.gives_check ? 1 : 0);
    const int p = w.pos->ply;
    w.st->at(p).double_extensions = w.st->at(p - 1).double_extensions + (f.extension >= 2 ? 1 : 0);
    int v;
    // 12. late quiet moves get a reduced look first, then a full one when it fails high
    if (depth >= 3 && f.number > 1 + (PV ? 1 : 0) && f.quiet && !f.gives_check) {
        const int hist = picker.quiet_score(m);
        const int r =
            std::clamp(late_reduction(w, depth, f.number, PV, f.improving, f.killer, hist), 0, new_depth - 1);
        v = -search<false>(w, -alpha - 1, -alpha, new_depth - r, f.gives_check);
        if (v > alpha && r > 0) v = -search<false>(w, -alpha - 1, -alpha, new_depth, f.gives_check);
    } else if (!PV || f.number > 1) {
        v = -search<false>(w, -alpha - 1, -alpha, new_depth, f.gives_check);
    } else {
        v = alpha + 1;  // the first move of a principal variation node: the full window below
    }
    // 13. principal variation search: the full window for the first move and for one that beats alpha
    if (PV && (f.number == 1 || (v > alpha && v < beta))) v = -search<true>(w, -beta, -alpha, new_depth, f.gives_check);
    return v;
}

// What the loop over the moves of a node carries from move to move.
struct move_loop {
    int best = -INF;
    uint16_t best_move = 0;
    int searched = 0;
    move_entry quiets[MAX_MOVES];
    int quiet_count = 0;
};

template <bool PV>
int search(walker& w, int alpha, int beta, int depth, bool in_check) {
    search_context* s = w.s;
    position* pos = w.pos;
    const int p = pos->ply;
    // 1. at the horizon the quiescence search takes over
    if (depth <= 0) return quiescence(w, alpha, beta, in_check);
    s->pv_length[p] = p;
    if (must_stop(s)) return 0;
    if (p > s->sel_depth) s->sel_depth = p;
    modern_state* st = w.st;
    ply_info& here = st->at(p);
    // a node with a move left out is the singular test's look at the node's
    // other moves: its value is not the node's, so it neither reads a cut-off
    // from the table nor stores one, and takes no shortcut that stands for
    // the whole node
    const uint16_t excluded = here.excluded;

    // 2. draws, the end of the tables, endgame tables, and mate-distance pruning
    if (rules_draw(pos, in_check)) return 0;
    if (p >= MAX_PLY - 1) return evaluate(w);
    if (int tv; p != 0 && excluded == 0 && table_score(*s->settings, pos, depth, p, &tv)) {
        tt_store(w.tt, tt_key(pos->hash_key, pos->color), tt_score_to_table(tv, p), table_score_bound(tv), depth, 0);
        return tv;
    }
    alpha = std::max(alpha, p - MATE);
    beta = std::min(beta, MATE - p - 1);
    if (alpha >= beta) return alpha;

    // 3. the table: a cut-off at nodes off the principal variation only
    const table_view t = read_table(w, p);
    if (!PV && excluded == 0 && table_cuts(t, alpha, beta, depth)) return t.score;

    // 4. the static value and whether it rose since our last move (the
    // singular test's look has the node's own, made just before)
    here.in_check = in_check;
    st->at(p + 2).killer[0] = st->at(p + 2).killer[1] = move_entry{};
    const int eval = excluded != 0 ? here.static_eval : in_check ? -INF : node_eval(w, t);
    here.static_eval = eval;
    const bool improving = !in_check && p >= 2 && !st->at(p - 2).in_check && eval > st->at(p - 2).static_eval;

    if (!PV && !in_check && excluded == 0) {
        // 5. razoring: far below alpha, only captures can help
        if (depth <= 3 && eval + 200 + 250 * depth <= alpha) {
            const int v = quiescence(w, alpha, alpha + 1, false);
            if (v <= alpha) return v;
        }
        // 6. reverse futility: far enough above beta to stand
        if (depth <= 8 && !is_mate_score(beta) && eval - 80 * (depth - improving) >= beta) return eval;
    }
    // 7. the null move
    int null_value;
    if (!PV && !in_check && excluded == 0 && null_move_cuts(w, beta, depth, eval, p, &null_value)) return null_value;

    // 8. internal iterative reduction: no move from the table, a shallower look
    if (depth >= 4 && t.move == 0) depth -= 1;

    // 8b. the singular test: is the table's move the only one that holds its score?
    int singular_extension = 0;
    if (singular_candidate(w, t, depth, p, excluded)) {
        const singular_answer a = singular_test<PV>(w, t, beta, depth, p, in_check);
        if (s->exit_search) return 0;
        if (a.cuts) return a.value;
        singular_extension = a.extension;
    }

    // 9. the moves, made as the picker needs them
    move_picker picker(pos, st, s->moves[p], t.move, p, in_check);
    move_loop loop;
    const int alpha0 = alpha;
    move_entry m;
    while (picker.next(&m)) {
        if (excluded != 0 && tt_same_move(m, excluded)) continue;
        const bool quiet = !is_noisy(m);
        const bool killer = same_move_of(m, here.killer[0]) || same_move_of(m, here.killer[1]);
        // 10. pruning of late moves near the leaves: quiet moves late in the
        // list or far below alpha, captures that lose too much; a move that
        // gives check is always searched
        if (p > 0 && !in_check && loop.best > -MATE_BOUND && depth <= 8) {
            const bool late = quiet && loop.searched >= (3 + depth * depth) / (improving ? 1 : 2);
            const bool futile = quiet && !killer && eval + 100 + 100 * depth <= alpha;
            const bool losing = !quiet && depth <= 6 && !see_at_least(pos, m, -100 * depth);
            if ((late || futile || losing) && !gives_direct_check(pos, m)) continue;
        }
        make(w, p, m);
        const bool gives_check = in_check_now(pos);
        ++loop.searched;
        const int extension = singular_extension != 0 && tt_same_move(m, t.move) ? singular_extension : 0;
        const move_facts f{quiet, killer, gives_check, improving, loop.searched, extension};
        const int v = search_move<PV>(w, picker, m, f, alpha, beta, depth);
        unmake(w);
        if (s->exit_search) return 0;
        if (quiet && loop.quiet_count < MAX_MOVES) loop.quiets[loop.quiet_count++] = m;
        if (v > loop.best) {
            loop.best = v;
            if (v > alpha) {
                alpha = v;
                loop.best_move = tt_pack_move(m);
                if (PV) update_pv(s, p, m);
                if (v >= beta) {
                    // 14. a cut-off: the history learns from it
                    if (quiet) reward_quiet(w, p, m, loop.quiets, loop.quiet_count, depth);
                    break;
                }
            }
        }
    }
    // no legal move: mate or stalemate
    if (picker.handed_out() == 0) return in_check ? p - MATE : 0;
    // every move pruned: the node is worth what its static value promised;
    // with the only move left out, the other moves fall short of any window
    if (loop.searched == 0) return in_check && excluded == 0 ? p - MATE : alpha;
    // 15. one store per node
    const int bound = loop.best >= beta ? TT_LOWER : loop.best > alpha0 ? TT_EXACT : TT_UPPER;
    if (excluded == 0)
        tt_store(w.tt, tt_key(pos->hash_key, pos->color), tt_score_to_table(loop.best, p), bound, depth,
                 bound == TT_UPPER ? 0 : loop.best_move);
    return loop.best;
}

// ---------------------------------------------------------------------------
// The root

// The root moves for a new search: every legal move the root may play.
void gather_roots(walker& w) {
    move_entry list[MAX_MOVES];
    int n = generate_legal_moves(w.pos, list);
    if (w.s->root_filter_count > 0) n = keep_root_moves(w.s, list, n);
    modern_state* st = w.st;
    st->root_count = n;
    for (int i = 0; i < n; ++i) st->roots[i] = root_move{list[i], -INF, 0};
    // captures first by their victim, the table's move before all
    const table_view t = read_table(w, 0);
    for (int i = 0; i < n; ++i) {
        const move_entry& m = st->roots[i].move;
        st->roots[i].nodes = tt_same_move(m, t.move) ? UINT64_MAX : static_cast<uint64_t>(exchange_value(m.captured));
    }
    std::stable_sort(st->roots, st->roots + n, [](const root_move& a, const root_move& b) { return a.nodes > b.nodes; });
    for (int i = 0; i < n; ++i) st->roots[i].nodes = 0;
}

// Searches the root moves from first (with the moves in skip left out, for
// the lines after the first) with the window (alpha, beta). The best move
// goes first in the list for the next search, the others by the nodes
// spent on them.
int search_root(walker& w, int alpha, int beta, int depth, int first) {
    search_context* s = w.s;
    modern_state* st = w.st;
    s->pv_length[0] = 0;
    s->root_moves = st->root_count;
    int best = -INF;
    int best_index = -1;
    st->at(0).in_check = in_check_now(w.pos);
    st->at(0).static_eval = st->at(0).in_check ? -INF : evaluate(w);
    for (int i = first; i < st->root_count; ++i) {
        root_move& r = st->roots[i];
        s->current_move = r.move;
        s->current_move_number = i + 1;
        const uint64_t before = s->nodes;
        make(w, 0, r.move);
        st->at(1).double_extensions = 0;
        const bool gives_check = in_check_now(w.pos);
        const int new_depth = depth - 1 + (gives_check ? 1 : 0);
        int v;
        if (i == first) {
            v = -search<true>(w, -beta, -alpha, new_depth, gives_check);
        } else {
            v = -search<false>(w, -alpha - 1, -alpha, new_depth, gives_check);
            if (v > alpha && v < beta) v = -search<true>(w, -beta, -alpha, new_depth, gives_check);
        }
        unmake(w);
        if (s->exit_search) return best;
        r.nodes += s->nodes - before;
        if (v > best) {
            best = v;
            if (v > alpha) {
                best_index = i;
                r.score = v;
                alpha = v;
                s->last_alpha = v;
                update_pv(s, 0, r.move);
                if (v >= beta) break;
            }
        }
    }
    // the best move first, then the rest by the effort they took
    if (best_index >= 0) std::rotate(st->roots + first, st->roots + best_index, st->roots + best_index + 1);
    std::stable_sort(st->roots + first + 1, st->roots + st->root_count,
                     [](const root_move& a, const root_move& b) { return a.nodes > b.nodes; });
    return best;
}

// One depth with an aspiration window around the score of the depth before,
// widened on the side that failed until the score falls inside.
int aspirate(walker& w, int depth, int first) {
    modern_state* st = w.st;
    int delta = 25;
    int alpha = -INF, beta = INF;
    if (depth >= 4 && !is_mate_score(st->last_score)) {
        alpha = st->last_score - delta;
        beta = st->last_score + delta;
    }
    for (;;) {
        const int v = search_root(w, alpha, beta, depth, first);
        if (w.s->exit_search) return v;
        if (v <= alpha && alpha > -INF) {
            beta = (alpha + beta) / 2;
            alpha = std::max(v - delta, -INF);
        } else if (v >= beta && beta < INF) {
            beta = std::min(v + delta, INF);
        } else {
            return v;
        }
        delta += delta;
        if (delta > 1000) alpha = -INF, beta = INF;
    }
}

// The network the settings choose, or null for the hand-made evaluation.
// A limited strength plays by the hand-made evaluation, the one its table of
// ratings was measured with, so that a UCI_Elo keeps the strength it names.
const nnue::network* network_in_use(const engine_settings& e) {
    if (e.evaluation != modern_evaluation::network || e.limit_strength != 0) return nullptr;
    return e.eval_file != nullptr ? e.eval_file : nnue::builtin_network();
}

// Readies the walker for an iteration; a search's first iteration also
// starts its root list and lets the history forget half of the search before.
walker begin_iteration(search_context* s, position* pos, int depth) {
    modern_state& st = modern_of(s);
    walker w{s, pos, &st, table_in_use(s), s->eval, network_in_use(*s->settings), &st.accumulators};
    if (w.tt == nullptr) {
        // no memory for the table of its own: a table of one megabyte
        if (table_stand_in* own = stand_in_of(s)) {
            if (own->table.clusters == nullptr && !tt_resize(&own->table, MODERN_DEFAULT_HASH_MB))
                tt_resize(&own->table, 1);
            w.tt = &own->table;
        }
    }
    if (s->completed_depths == 0) {
        st.history.age();
        for (ply_info& pi : st.stack) pi = ply_info{};
        gather_roots(w);
    }
    s->last_best = s->pv[0][0];
    pos->ply = 0;
    // a network larger than the room made for the accumulators, with no
    // memory left for more: this thread evaluates by hand
    if (w.net != nullptr && !w.acc->reset(*w.net, *pos)) w.net = nullptr;
    s->depth = depth;
    s->sel_depth = 0;
    return w;
}

}  // namespace

int modern_iteration(search_context* s, position* pos, int depth) {
    walker w = begin_iteration(s, pos, depth);
    if (w.st->root_count == 0) {
        s->pv_length[0] = 0;
        s->root_score = in_check_now(pos) ? -MATE : 0;
    } else {
        const int v = aspirate(w, depth, 0);
        if (s->exit_search == 0) {
            s->root_score = v;
            w.st->last_score = v;
        }
    }
    if (s->exit_search == 0) ++s->completed_depths;
    return s->root_score;
}

int modern_lines_iteration(search_context* s, position* pos, int depth, int wanted, root_lines* out) {
    walker w = begin_iteration(s, pos, depth);
    modern_state* st = w.st;
    wanted = std::clamp(wanted, 1, MAX_LINES);
    out->count = 0;
    // each line searches the root moves the lines before it left, full window
    for (int k = 0; k < wanted && k < st->root_count; ++k) {
        const int v = search_root(w, -INF, INF, depth, k);
        if (s->exit_search) break;
        root_line& l = out->line[k];
        l.score = v;
        l.length = std::max(1, s->pv_length[0]);
        for (int j = 0; j < l.length; ++j) l.pv[j] = s->pv[0][j];
        if (s->pv_length[0] == 0) l.pv[0] = st->roots[k].move;
        out->count = k + 1;
    }
    const int score = out->count > 0 ? out->line[0].score : (st->root_count == 0 && in_check_now(pos) ? -MATE : 0);
    if (out->count > 0) {
        const root_line& best = out->line[0];
        for (int j = 0; j < best.length; ++j) s->pv[0][j] = best.pv[j];
        s->pv_length[0] = best.length;
        if (s->exit_search == 0) st->last_score = score;
    }
    s->root_score = score;
    if (s->exit_search == 0) ++s->completed_depths;
    return score;
}

int modern_search_leaving_out(search_context* s, position* pos, int depth, const move_entry& left_out, int alpha,
                              int beta) {
    walker w = begin_iteration(s, pos, depth);
    ply_info& root = w.st->at(0);
    const bool in_check = in_check_now(pos);
    root.in_check = in_check;
    root.static_eval = in_check ? -INF : evaluate(w);
    root.excluded = tt_pack_move(left_out);
    const int v = search<true>(w, alpha, beta, depth, in_check);
    root.excluded = 0;
    return v;
}

namespace {

// The modern search as the shared search sees it.
struct modern_search_engine final : search_engine {
    int iterate(search_context* s, position* pos, int depth) const override { return modern_iteration(s, pos, depth); }
    int iterate_lines(search_context* s, position* pos, int depth, int wanted, root_lines* out) const override {
        return modern_lines_iteration(s, pos, depth, wanted, out);
    }
    void make_tables(search_context* s) const override {
        if (!s->modern) s->modern = std::make_shared<modern_state>();
    }
    bool has_tables(const search_context& s) const override { return s.modern != nullptr; }
    // The root list keeps the nodes under each move, summed over the
    // search's depths, and the best move first.
    double best_move_share(const search_context& s) const override {
        if (!s.modern || s.modern->root_count == 0) return -1;
        uint64_t total = 0;
        for (int i = 0; i < s.modern->root_count; ++i) total += s.modern->roots[i].nodes;
        return total == 0 ? -1 : static_cast<double>(s.modern->roots[0].nodes) / static_cast<double>(total);
    }
    void forget(search_context* s) const override { s->modern.reset(); }
    void new_game(search_context* s) const override {
        if (s->modern) s->modern->forget();
    }
    bool wants_a_table() const override { return true; }
};

}  // namespace

const search_engine& modern_engine() {
    static const modern_search_engine e;
    return e;
}
