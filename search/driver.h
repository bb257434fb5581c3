// The search driver behind "go": reads the limits of the go line, allots the
// time, deepens iteration by iteration and answers with the best move.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "position/data.h"
#include "search/context.h"
#include "search/state.h"

// What a go line asks for.
struct go_limits {
    int64_t calctime = 6000;  // milliseconds for this move
    int last_depth = 64;         // depth of the last iteration
    int first_depth = 1;          // depth of the first iteration
    bool analysis = false;    // "infinite" or "mate": the game position is left alone
    bool infinite = false;    // the answer waits for "stop"
    bool ponder = false;      // the deadline counts only after "ponderhit"
    bool depth_limited = false;  // "depth" was given
    int64_t w_time = 0, b_time = 0, w_inc = 0, b_inc = 0;
    bool w_time_given = false, b_time_given = false;
    bool timed = false;       // the allotment comes from a clock or a movetime
    bool fixed_time = false;  // "movetime" was given: a fixed time, no soft limit
    int mate = 0;             // moves of the mate asked for, 0 for none
    int64_t nodes = 0;        // node limit, 0 for none
    int movestogo = 0;        // moves to the next time control, 0 when not given
    std::vector<std::string> search_moves;  // the root moves to search, all when empty
    std::vector<std::string> refused;       // limit words given a value of zero or less
};

// Reads a whole go line for a position with `color` to move.
go_limits read_go_line(const char* line, int color);

// The modern search's two limits on the clock, in milliseconds: the soft one
// (no new depth begins after it, as the driver scales it) and the hard one,
// which the search never passes.
struct clock_limits {
    int64_t soft = 0;
    int64_t hard = 0;
};
clock_limits modern_clock_limits(int64_t clock, int64_t inc, int movestogo);
// The soft limit scaled by how settled the search is: shorter when the best
// move has stayed for `stable` completed depths and took most of the root's
// nodes (`best_share`, 0 to 1, below 0 for unknown), longer when it changed
// or the score fell by `score_fall` since the depth before.
int64_t scaled_soft_limit(int64_t soft, int stable, int score_fall, double best_share);

struct root_line;
struct root_lines;

// The front end's side of a go search.
struct go_reporter : search_reporter {
    // A depth completed with its score, after elapsed milliseconds.
    virtual void iteration(const search_context& s, int depth, int score, uint64_t elapsed_ms) = 0;
    // A depth completed by a search of several lines, best first.
    virtual void lines(const search_context&, int /*depth*/, const root_lines&, uint64_t /*elapsed_ms*/) {}
    // The modern search's root has no legal move: the side to move is mated
    // (in_check) or stalemated. Comes before the answer.
    virtual void no_move(const search_context&, bool /*in_check*/) {}
    // The modern search ended inside a depth (stop, the clock, a node limit):
    // the last completed depth once more, its seldepth and its `count` lines
    // (as several lines when `several`, else as one depth's line), with the
    // nodes and the elapsed milliseconds at the end. Comes before the answer.
    virtual void last_depth(const search_context&, int /*depth*/, int /*seldepth*/, const root_line* /*lines*/,
                            int /*count*/, bool /*several*/, uint64_t /*elapsed_ms*/) {}
    // The answer; null when the position has no legal move. The ponder move
    // is the expected reply, or null.
    virtual void answer(const move_entry* best, const move_entry* ponder) = 0;
    // A remark for the GUI on the search, such as a refused limit.
    virtual void remark(const std::string&) {}
};

// The legal moves of pos that words name (a "searchmoves" list), each once,
// in the order given, into out (room for MAX_MOVES); the words that name no
// legal move are added to *unknown, each behind a blank, when it is given.
int moves_named(position* pos, const std::vector<std::string>& words, move_entry* out,
                std::string* unknown = nullptr);

// Searches pos with s as the go line asks and answers through out. Unless
// the search is an analysis, the chosen move is then played on pos.
void go(search_context* s, position* pos, const char* line, go_reporter* out);

// Nodes per second of a search, over at least one millisecond.
double search_nps(unsigned long long nodes, unsigned long long elapsed_ms);
// The score part of a UCI info line: "score mate N ", or "score cp N " with
// N the score's printed_cp.
void print_uci_score(FILE* out, int score);
