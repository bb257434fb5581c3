// Everything one search works with: its tables, its counters, its clock and
// the front end it reports to. The searches, the ordering, the poll and the
// drivers all receive it by pointer. The position it searches keeps the ply
// and the undo stack, which make and unmake step; the settings it reads are
// the front end's, and the transposition table may be shared.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "board/movegen.h"
#include "position/data.h"
#include "search/settings.h"
#include "search/tt.h"

// Rows of every per-ply table: move lists, the principal variation and the
// engines' own tables by ply. A full-width node
// at ply MAX_PLY - 1 or deeper is a leaf, and the quiescence search generates
// no moves past that ply, so no search ever indexes a row beyond the end.
constexpr int MAX_PLY = 64;
// What search_context::root_table holds when the root is in no table.
constexpr int ROOT_NOT_IN_TABLES = 99;

// What a search reports to the front end that runs it while it runs.
struct search_context;
struct search_reporter {
    virtual ~search_reporter() = default;
    // The periodic line that shows the search is alive.
    virtual void progress(const search_context& s) = 0;
};

// The engines' own tables (search/classic/classic_state.h,
// search/modern/modern_state.h), each made when its engine first runs on the
// context.
struct classic_state;
struct modern_state;
namespace meval {
struct eval_context;
}
// The lines of a search of several root moves (search/multipv.h).
struct root_lines;
// The table a search uses while Hash is 0 and its remark (search/engine.h).
struct table_stand_in;

struct search_context {
    // The triangular principal-variation table: row p holds the best line
    // found from ply p, pv_length[p] its end.
    int pv_length[MAX_PLY] = {};
    move_entry pv[MAX_PLY][MAX_PLY] = {};
    // The move list of every ply of the full-width and quiescence searches
    // of both engines.
    move_entry moves[MAX_PLY][MAX_MOVES] = {};
    move_entry captures[MAX_PLY][MAX_MOVES] = {};

    uint64_t nodes = 0;   // moves searched: the node count of the reports
    uint64_t qnodes = 0;  // quiescence nodes
    // Full-width nodes until the next look at the clock and the input.
    int poll_countdown = 0;
    // Full-width nodes until the next progress line. Lines come a quarter of
    // a million nodes apart; the GUI's searches print their first one after
    // 16384 nodes, while the console's go on counting from the search before.
    int progress_countdown = 262144;

    uint64_t start_time = 0;           // clock reading at the start of the search
    uint64_t deadline = 0;             // on the same clock; 0 forces a stop
    int64_t allotment = 0;             // milliseconds allotted to the move
    uint64_t ponderhit_allotment = 0;  // milliseconds granted after a ponder hit
    int pondering = 0;                 // the deadline does not count until a ponder hit
    int exit_search = 0;               // set when the search must unwind
    int ponder_stop = 0;               // a "stop" came while the Ponder option was on
    int quit_requested = 0;            // "quit" came during the search
    uint64_t node_limit = 0;           // the search stops after this many nodes; 0: no limit
    // The root moves the search may play ("searchmoves"); all when empty.
    int root_filter_count = 0;
    move_entry root_filter[MAX_MOVES] = {};
    int completed_depths = 0;          // iterations finished in this search
    // The root's result in the endgame tables (tb::LOSS .. tb::WIN, a win or
    // loss the fifty-move rule turns counted as such only with
    // Syzygy50MoveRule on), or ROOT_NOT_IN_TABLES.
    int root_table = ROOT_NOT_IN_TABLES;

    int depth = 0;      // nominal depth of the running iteration
    // The seldepth of the reports. The modern search keeps the deepest ply it
    // reached; the Classic one, the nominal depth plus the ply of the last
    // quiescence node it entered, set back to the depth by every full-width
    // node.
    int sel_depth = 0;
    int last_alpha = 0; // the last score that raised alpha anywhere
    int root_score = 0; // score of the last root search
    // The root move being searched, its number and the number of root moves.
    move_entry current_move = {};
    int current_move_number = 0;
    int root_moves = 0;
    move_entry last_best = {};  // best move of the last completed iteration

    search_reporter* reporter = nullptr;  // the front end, or null for none

    // The transposition table (the engine object's, set by the Hash option);
    // null or one without entries means none.
    hash_table* table = nullptr;
    uint64_t hash_hits = 0;  // probes that found their position's entry

    std::shared_ptr<classic_state> classic;
    std::shared_ptr<modern_state> modern;
    // A search of several lines: the lines of the iteration running and of
    // the last one completed; made when first needed.
    std::shared_ptr<root_lines> lines_searching, lines_completed;
    // The modern evaluation's caches this search uses; null: the program's
    // default context. Each helper thread of a search has its own.
    meval::eval_context* eval = nullptr;

    // What the front end set (the engine object's record, or the values the
    // program starts with); read, never written, by the search.
    const engine_settings* settings = &START_SETTINGS;
    // The stand-in for a missing table (Hash 0) with the remark last made
    // about it, made at its first use and kept for the session, as the
    // table the Hash option sets is.
    std::shared_ptr<table_stand_in> stand_in;
    // The strength limit's random numbers: a counter started at the clock
    // at its first use (search/strength.h).
    uint64_t strength_counter = 0;
    bool strength_counter_started = false;

    // The context of a helper thread (search/threads.h): the main thread's
    // signal to stop, read at every poll instead of the clock and the input,
    // and where the helper publishes its node count. Null for the main thread.
    const std::atomic<bool>* stop_signal = nullptr;
    std::atomic<uint64_t>* published_nodes = nullptr;
};

// How a caller starts its search: what survives from the last search on the
// same context, and when the first poll and progress line come.
struct search_setup {
    // What each engine learnt of the position as it searched it (its killers
    // and null-move flags) is cleared, by its begin_search.
    bool clear_killers = true;
    // The progress counter, the quiescence count, the statistics and the
    // best moves are started afresh.
    bool fresh_counters = true;
    // Full-width nodes before the first poll.
    int first_poll = 256;
    // Full-width nodes before the first progress line, when counters start afresh.
    int first_progress = 16384;
    int64_t allotment = 0;  // milliseconds for the move
    bool ponder = false;    // the deadline waits for a ponder hit
};

// Readies s for a search of pos as `setup` says: the position's material and
// tables for its phase, the node count, the stop flags and the clock.
void begin_search(search_context* s, position* pos, const search_setup& setup, search_reporter* out);
// The part of begin_search that touches only s: the counts, the stop flags,
// the best moves and, through each engine's begin_search, the engines' own
// tables, as `setup` says. A helper thread starts
// its search with it alone, as the program-wide piece tables, the shared
// table's generation and the clock are the main thread's.
void reset_search_state(search_context* s, const search_setup& setup);
// The table the search uses, or null when there is none.
inline hash_table* table_in_use(const search_context* s) {
    return s->table != nullptr && s->table->clusters != nullptr ? s->table : nullptr;
}

// Makes move m the head of the line at ply p, followed by the child's line.
// The child at ply MAX_PLY (a quiescence node that only returned its static
// value) keeps no line of its own.
inline void update_pv(search_context* s, int p, const move_entry& m) {
    const int child_end = p + 1 < MAX_PLY ? s->pv_length[p + 1] : p + 1;
    s->pv[p][p] = m;
    for (int j = p + 1; j < child_end; ++j) s->pv[p][j] = s->pv[p + 1][j];
    s->pv_length[p] = child_end;
}
