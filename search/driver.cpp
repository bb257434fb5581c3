#include "search/driver.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/hash.h"
#include "board/makemove.h"
#include "io/clock.h"
#include "io/input.h"
#include "io/log.h"
#include "io/words.h"
#include "position/tables.h"
#include "search/checks.h"
#include "search/deepen.h"
#include "search/engine.h"
#include "search/multipv.h"
#include "search/poll.h"
#include "search/root_moves.h"
#include "search/strength.h"
#include "search/tb_search.h"
#include "search/threads.h"
#include "text/output.h"

namespace {

// Milliseconds that stand for no limit (more than a day).
constexpr int64_t LONG_TIME = 99999999;
// Clock fields saturate here; no real clock comes near it.
constexpr int64_t CLOCK_CAP = 1000000000000000;

// The largest "go mate" count kept: far beyond any mate the search can prove.
constexpr int MATE_MOVES_CAP = 1000;

// A decimal number behind a limit word: a sign, then digits, as the position
// and option readers take numbers.
int64_t limit_number(const std::string& w) { return io::leading_number(w, CLOCK_CAP); }

// The time one side may use: a fortieth of its clock plus the increment, or a
// thirtieth without one; never more than half the clock nor the clock less
// 50 ms, and at least 1 ms, so that even an empty clock gets a move at once.
// With the number of moves to the next time control given, the clock less a
// reserve is shared among those moves instead, so that "movestogo 1" may use
// nearly all of it; the reserve (a twentieth of the clock plus 50 ms, at
// most a second) covers the time a GUI and a pipe lose on every move.
int64_t allot(int64_t clock, int64_t inc, int movestogo) {
    if (movestogo > 0) {
        int64_t reserve = 50 + clock / 20;
        if (reserve > 1000) reserve = 1000;
        int64_t t = (clock - reserve) / movestogo + inc;
        if (t > clock - reserve) t = clock - reserve;
        return t < 1 ? 1 : t;
    }
    int64_t t = inc != 0 ? clock / 40 + inc : clock / 30;
    if (t > clock / 2) t = clock / 2;
    if (t > clock - 50) t = clock - 50;
    return t < 1 ? 1 : t;
}

// Words of a go line that name a limit; a list of searchmoves ends at one.
bool is_go_word(const std::string& w) {
    static const char* const names[] = {"wtime", "btime", "winc",     "binc",   "movestogo", "depth",
                                        "nodes", "mate",  "movetime", "ponder", "infinite",  "searchmoves"};
    for (const char* n : names)
        if (w == n) return true;
    return false;
}

void log_move(const move_entry& m) {
    write_move(log_stream, m);
}

// The log's report of a completed iteration.
void log_iteration(const search_context* s, int depth, int score, uint64_t elapsed) {
    // in one piece: the input's reader records the lines it gets meanwhile
    flockfile(log_stream);
    std::fprintf(log_stream, "<<< SENT TO GUI <<< ");
    std::fprintf(log_stream, "depth %d ", depth);
    std::fprintf(log_stream, " hash-hits %llu ", static_cast<unsigned long long>(s->hash_hits));
    std::fprintf(log_stream, "nps %.0f ", search_nps(s->nodes, elapsed));
    std::fprintf(log_stream, "\ninfos");
    const int alpha = s->root_score;
    std::fprintf(log_stream, "\nalpha: %d", alpha > MATE_BOUND || alpha < -MATE_BOUND ? alpha : printed_cp(alpha));
    const search_statistics stats = engine_of(*s).statistics(*s);
    std::fprintf(log_stream, "\nnull-move-calls: %lld", static_cast<long long>(stats.null_move_calls));
    std::fprintf(log_stream, "\nnull-move-cutoffs: %lld\n", static_cast<long long>(stats.null_move_cutoffs));
    score = shown_root_score(*s, score);
    if (score > MATE_BOUND || score < -MATE_BOUND)
        std::fprintf(log_stream, score > 0 ? "score mate %d " : "score mate -%d ", mate_moves(score));
    else
        std::fprintf(log_stream, "score cp %d", printed_cp(score));
    std::fprintf(log_stream, " time %0.f", static_cast<double>(elapsed));
    std::fprintf(log_stream, " pv ");
    for (int i = 0; i < s->pv_length[0]; ++i) {
        log_move(s->pv[0][i]);
        std::fputc(' ', log_stream);
    }
    std::fprintf(log_stream, "\n");
    funlockfile(log_stream);
    log_flush();
}

// The log's summary of the search and the move sent.
void log_summary(const search_context* s, int depth_counter, const move_entry* best) {
    std::fprintf(log_stream, "\n{additional infos} ");
    std::fprintf(log_stream, "search nodes %llu\n", static_cast<unsigned long long>(s->nodes));
    std::fprintf(log_stream, "QS-nodes: %llu\n", static_cast<unsigned long long>(s->qnodes));
    const search_statistics stats = engine_of(*s).statistics(*s);
    std::fprintf(log_stream, "null move calls: %lld\n", static_cast<long long>(stats.null_move_calls));
    std::fprintf(log_stream, "null move cut-off: %lld\n", static_cast<long long>(stats.null_move_cutoffs));
    std::fprintf(log_stream, "first moves beta nodes: %lld\n", static_cast<long long>(stats.first_move_cutoffs));
    std::fprintf(log_stream, "other beta-cutoffs: %lld\n", static_cast<long long>(stats.later_cutoffs));
    if (depth_counter > 1 && stats.first_move_cutoffs + stats.later_cutoffs > 0)
        std::fprintf(log_stream, "cut-off ratio %f\n",
                     static_cast<double>(stats.first_move_cutoffs) /
                         static_cast<double>(stats.first_move_cutoffs + stats.later_cutoffs));
    std::fprintf(log_stream, "<<< SENT TO GUI <<< ");
    std::fprintf(log_stream, "bestmove ");
    if (best != nullptr) log_move(*best);
    else std::fprintf(log_stream, "(none)");
    std::fprintf(log_stream, "\n");
    log_flush();
}

}  // namespace

go_limits read_go_line(const char* line, int color) {
    go_limits g;
    const std::vector<std::string> words = io::words_of(line);
    // The limit words may stand anywhere after "go", each with its number
    // behind it: GUIs and adapters put them after the clock fields
    // ("go wtime 300000 btime 300000 depth 3"). A movetime given beside a
    // depth or mate limit still bounds the time.
    int64_t movetime = 0;
    for (size_t k = 1; k < words.size(); ++k) {
        const std::string& w = words[k];
        const int64_t v = k + 1 < words.size() ? limit_number(words[k + 1]) : 0;
        // a limit of zero or less means nothing: it is refused, and the
        // search runs on the clock or the default
        const bool counted = w == "movetime" || w == "depth" || w == "nodes" || w == "mate";
        if (counted && v <= 0) {
            g.refused.push_back(w + (k + 1 < words.size() ? " " + words[k + 1] : ""));
        } else if (w == "infinite") {
            g.calctime = LONG_TIME;
            g.analysis = true;
            g.infinite = true;
        } else if (w == "movetime") {
            movetime = v;
        } else if (w == "depth") {
            // the per-ply tables end at 64
            g.last_depth = v > 64 ? 64 : static_cast<int>(v);
            g.calctime = LONG_TIME;
            g.depth_limited = true;
        } else if (w == "mate") {
            // A mate in v moves needs 2v - 1 plies: the search starts there.
            // A mate too far for the per-ply tables starts from the first
            // depth instead and deepens as far as the tables allow, so that
            // a nearer mate, or at least a searched move, is found.
            g.first_depth = v > 32 ? 1 : static_cast<int>(2 * v - 1);
            g.mate = v > MATE_MOVES_CAP ? MATE_MOVES_CAP : static_cast<int>(v);
            g.calctime = LONG_TIME;
            g.analysis = true;
        } else if (w == "nodes") {
            g.nodes = v;
        } else if (w == "wtime" || w == "btime") {
            // a clock word with no number behind it reads as an empty clock
            (w == "wtime" ? g.w_time : g.b_time) = v;
            (w == "wtime" ? g.w_time_given : g.b_time_given) = true;
        } else if (w == "winc") {
            g.w_inc = v;
        } else if (w == "binc") {
            g.b_inc = v;
        } else if (w == "movestogo" && v > 0) {
            g.movestogo = v > 1000 ? 1000 : static_cast<int>(v);
        } else if (w == "searchmoves") {
            for (size_t j = k + 1; j < words.size() && !is_go_word(words[j]); ++j) g.search_moves.push_back(words[j]);
        }
    }
    for (const std::string& w : words)
        if (w == "ponder") g.ponder = true;

    // the clock of the side to move replaces the depth's or mate's
    // allotment; a movetime given beside the clocks wins over them
    if (color == WHITE && g.w_time_given) g.calctime = allot(g.w_time, g.w_inc, g.movestogo);
    if (color == BLACK && g.b_time_given) g.calctime = allot(g.b_time, g.b_inc, g.movestogo);
    g.timed = (color == WHITE ? g.w_time_given : g.b_time_given) || movetime > 0;
    if (movetime > 0) g.calctime = movetime;
    // a node limit alone is the whole limit: the search runs until the nodes
    // are spent, as a depth limit runs until the depth is done
    if (g.nodes > 0 && !g.timed) g.calctime = LONG_TIME;
    return g;
}

double search_nps(unsigned long long nodes, unsigned long long elapsed_ms) {
    // no time measured yet: count it as one millisecond
    return static_cast<double>(nodes) * 1000.0 / static_cast<double>(elapsed_ms > 0 ? elapsed_ms : 1);
}

void print_uci_score(FILE* out, int score) {
    if (score > MATE_BOUND || score < -MATE_BOUND)
        std::fprintf(out, score > 0 ? "score mate %d " : "score mate -%d ", mate_moves(score));
    else
        std::fprintf(out, "score cp %d ", printed_cp(score));
}

int moves_named(position* pos, const std::vector<std::string>& words, move_entry* out, std::string* unknown) {
    int kept = 0;
    for (const std::string& w : words) {
        const std::optional<move_entry> m = scan_input(w.c_str(), *pos);
        if (!m) {
            if (unknown != nullptr) *unknown += " " + w;
            continue;
        }
        bool seen = false;
        for (int j = 0; j < kept; ++j) seen = seen || same_move_of(out[j], *m);
        if (!seen) out[kept++] = *m;
    }
    return kept;
}

namespace {

// Restricts the root to the moves of a "searchmoves" list: `moves` keeps
// only them, and so does the root of every iteration. Words that are no
// legal move are named in a remark; when none is legal, every move stays.
int restrict_root(search_context* s, position* pos, const go_limits& lim, move_entry* moves, int n,
                  go_reporter* out) {
    if (lim.search_moves.empty()) return n;
    std::string unknown;
    const int kept = moves_named(pos, lim.search_moves, s->root_filter, &unknown);
    if (!unknown.empty()) out->remark("searchmoves: not legal here:" + unknown);
    if (kept == 0) {
        out->remark("searchmoves: no legal move given, every move is searched");
        return n;
    }
    s->root_filter_count = kept;
    return keep_root_moves(s, moves, n);
}

}  // namespace

namespace {

// What a go search carries from its set-up to its answer.
struct go_search {
    go_limits lim;
    strength_plan plan;
    hash_table* table_before = nullptr;
    move_entry moves[MAX_MOVES];  // the root moves the search may play
    int n = 0;
    // Several root lines: asked for by the MultiPV option, or wanted by the
    // strength limit to choose its move among them; `several` when they are
    // reported as such.
    int lines = 1;
    bool several = false;
    bool modern = false;
    int last_depth_started = 0;  // the deepening's count, for the log's summary
};

// The main thread's duties in a go search, beside searching its depths: the
// report of every completed depth, the log, the expected reply, "go mate"'s
// stop and the strength limit's budget; and what the modern search prints
// when it is cut short inside a depth.
struct main_duties final : deepening_duties {
    go_search& g;
    go_reporter* out;
    root_lines& completed;
    // the expected reply of the last completed iteration, for "bestmove ... ponder"
    move_entry iteration_best{}, expected_reply{};
    bool has_reply = false;
    // The last depth printed, kept for the line the modern search ends with
    // when it is cut short inside a later depth: a tester reads the reaction
    // time and the node count from the last line, which must not be one
    // printed long before the end.
    int shown_depth = 0, shown_seldepth = 0;
    root_line shown;
    bool cut_short = false;

    main_duties(go_search& search, go_reporter* reporter, root_lines& lines)
        : g(search), out(reporter), completed(lines) {}

    void depth_cut_short() override { cut_short = true; }

    bool depth_completed(search_context* s, position*, int depth, int score) override {
        const uint64_t elapsed = now_ms() - s->start_time;
        if (g.lines > 1) completed = *s->lines_searching;
        if (g.several) out->lines(*s, depth, completed, elapsed);
        else out->iteration(*s, depth, score, elapsed);
        shown_depth = depth;
        shown_seldepth = s->sel_depth;
        if (!g.several) {
            shown.score = score;
            shown.length = std::min(s->pv_length[0], MAX_PLY);
            std::copy(s->pv[0], s->pv[0] + shown.length, shown.pv);
        }
        // "Logging" switched off in UCI mode silences these too
        if (log_wanted && log_dialogue && log_stream != nullptr) log_iteration(s, depth, score, elapsed);
        iteration_best = s->pv[0][0];
        has_reply = s->pv_length[0] >= 2;
        if (has_reply) expected_reply = s->pv[0][1];
        // "go mate N" answers once a mate in at most N moves is proven
        if (g.lim.mate > 0 && score > MATE_BOUND && mate_moves(score) <= g.lim.mate) return true;
        // a weakened search starts no iteration beyond its budget, and
        // stops one that runs past it (a ponder search only between
        // depths: it must not answer before the ponder hit)
        if (g.plan.active) {
            if (s->nodes >= g.plan.nodes) return true;
            // the GUI's own node limit still counts when it is the smaller
            if (!g.lim.ponder && (s->node_limit == 0 || g.plan.nodes < s->node_limit)) s->node_limit = g.plan.nodes;
        }
        return false;
    }
};

// The set-up of a go search: the limits, the clock, the table, the root
// moves (those "searchmoves" and the endgame tables leave) and the lines.
// True when the search runs in several threads.
bool set_up_go(search_context* s, position* pos, const char* line, go_reporter* out, go_search& g) {
    g.lim = read_go_line(line, pos->color);
    const go_limits& lim = g.lim;
    for (const std::string& r : lim.refused) out->remark(r + " refused: a limit must be a positive number");
    search_setup setup;
    setup.first_poll = 256;
    setup.first_progress = 16384;
    setup.allotment = lim.calctime;
    if (lim.timed && s->settings->move_overhead > 0)
        setup.allotment = std::max<int64_t>(1, lim.calctime - s->settings->move_overhead);
    setup.ponder = lim.ponder;
    // helper threads search beside this one when Threads asks for them, for
    // a game move or an analysis at full strength (a limited engine keeps
    // its one thread, so that its strength stays the one measured)
    g.plan = plan_for_search(*s->settings, lim);
    const bool threaded =
        s->settings->threads > 1 && search_threads() > 1 && !g.plan.active && s->stop_signal == nullptr;
    g.table_before = choose_table(s, out, threaded);
    begin_search(s, pos, setup, out);
    s->node_limit = static_cast<uint64_t>(lim.nodes);
    const int listed = restrict_root(s, pos, lim, g.moves, generate_legal_moves(pos, g.moves), out);
    // with endgame tables loaded, only the moves that keep the best result
    g.n = restrict_root_to_tables(s, pos, g.moves, listed);
    compute_hash_key(pos);
    g.lines = g.plan.active ? g.plan.lines : s->settings->multipv;
    if (s->lines_searching == nullptr) {
        s->lines_searching = std::make_shared<root_lines>();
        s->lines_completed = std::make_shared<root_lines>();
    }
    s->lines_completed->count = 0;
    g.modern = s->settings->search == search_kind::modern;
    g.several = g.lines > 1 && !g.plan.active;
    return threaded;
}

// The search itself: the main thread deepens as worker 0 of the pool, the
// helpers (when `threaded`) beside it.
void iterate_go(search_context* s, position* pos, bool threaded, go_search& g, main_duties& duties) {
    deepening d;
    d.first_depth = g.lim.first_depth;
    d.last_depth = g.lim.last_depth;
    d.lines = g.lines;
    d.searching = s->lines_searching.get();
    g.last_depth_started = d.first_depth;
    // the helpers share what they find through the table: without one (no
    // memory for it) the search keeps to this thread
    if (g.n > 0 && threaded && table_in_use(s) != nullptr) start_helpers(s, pos, g.lim.last_depth);
    if (g.n > 0) g.last_depth_started = deepen(s, pos, d, duties);
}

// The end of a go search: the strength limit's choice, the wait a ponder or
// infinite search owes the GUI, the last lines, the helpers' stop, and the
// answer, which is played on pos unless the search is an analysis.
void conclude_go(search_context* s, position* pos, go_search& g, main_duties& duties, go_reporter* out) {
    const root_lines& completed = duties.completed;
    // the weakened answer: one of the best lines of the last completed depth
    if (g.plan.active && completed.count > 0) {
        const move_entry chosen = completed.line[choose_line(completed, g.plan.temperature, strength_random(s))].pv[0];
        s->pv[0][0] = chosen;
        s->last_best = chosen;
    }
    // A search that ran out of depths while pondering, or under "infinite",
    // may not answer before the GUI says so.
    while (s->exit_search == 0 && (s->pondering || g.lim.infinite)) {
        if (check_input(s)) break;
        if (!s->pondering && !g.lim.infinite) break;
        io::wait_for_signal();
    }
    // lines that come from now on are the command loop's
    io::search_over();
    // before the helpers stop, so that their nodes still count
    if (g.modern && duties.cut_short && duties.shown_depth > 0) {
        const uint64_t elapsed = now_ms() - s->start_time;
        if (g.several)
            out->last_depth(*s, duties.shown_depth, duties.shown_seldepth, completed.line, completed.count, true,
                            elapsed);
        else out->last_depth(*s, duties.shown_depth, duties.shown_seldepth, &duties.shown, 1, false, elapsed);
    }
    stop_helpers();
    if (g.modern && g.n == 0) out->no_move(*s, in_check_now(pos));
    s->reporter = nullptr;
    restore_table(s, g.table_before);

    // Never answer with an empty move or one that is not legal here: without
    // a completed iteration the first legal move stands in.
    const move_entry* best = finish_search(s, g.moves, g.n);
    const bool reply_fits = duties.has_reply && best != nullptr && same_move_of(*best, duties.iteration_best);
    if (!g.lim.analysis && best != nullptr && pos->stack_ply < MAX_GAME_PLY) domove(*best, pos);
    out->answer(best, reply_fits ? &duties.expected_reply : nullptr);
    if (s->ponder_stop == 0 && log_dialogue && log_stream != nullptr) log_summary(s, g.last_depth_started, best);
}

}  // namespace

void go(search_context* s, position* pos, const char* line, go_reporter* out) {
    go_search g;
    const bool threaded = set_up_go(s, pos, line, out, g);
    main_duties duties(g, out, *s->lines_completed);
    iterate_go(s, pos, threaded, g, duties);
    conclude_go(s, pos, g, duties, out);
}
