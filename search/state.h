// The state that the searches, their drivers and the progress lines share:
// the score scale, the per-ply tables, the counters and the settings.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "position/data.h"

// Rows of every per-ply table: move lists, the principal variation, the
// killers and the null-move flags of the position record. A full-width node
// at ply MAX_PLY - 1 or deeper is a leaf, and the quiescence search generates
// no moves past that ply, so no search ever indexes a row beyond the end.
constexpr int MAX_PLY = 64;
static_assert(sizeof(position::null_cut) / sizeof(int) == MAX_PLY);

// The score scale: centipawns from the side to move's view. A side mated at
// ply p scores p - MATE; anything beyond MATE_BOUND is a mate score.
constexpr int MATE = 9999999;
constexpr int MATE_BOUND = 9999935;

// Settings.
extern int CONSOLE;     // console progress lines on (1) or off
extern int UCI_mode;    // UCI progress lines on (1) or off
extern int Null_move;   // null-move depth reduction R
extern int QS_SEARCH;   // 1: leaves go to the quiescence search; else the static evaluation
extern int64_t calctime;  // milliseconds allotted to a move
extern int a_depth;     // depth limit of the console's engine reply

// The search itself.
extern int pv_length[MAX_PLY];
extern move_entry pv[MAX_PLY][MAX_PLY];
extern uint64_t inc_totalmoves;  // moves searched: the node count of the reports
extern uint64_t inc_qnodes;      // quiescence nodes
extern int checknodes;           // full-width nodes until the next poll
extern int checknodes_qs;        // quiescence nodes until the next poll
extern int update_output;        // full-width nodes until the next progress line
extern int exit_search;          // set when the search must unwind
extern uint64_t start_search;    // clock reading at the start of the search
extern uint64_t search_time;     // deadline on the same clock; 0 forces a stop
extern uint64_t bkup_time;       // allotment after a ponder hit
extern int pondering;            // the deadline does not count until a ponder hit
extern int search_depth;         // nominal depth of the running iteration
extern int sel_depth;
extern int ALPHA_VAL;            // the last score that raised alpha anywhere
extern int alpha_value;          // score of the last root search
extern move_entry current_move_show;
extern int currmove_number;
extern int legal_moves;
extern move_entry bkup;          // best move of the last completed iteration
// Statistics for the log. 64 bits: a long analysis counts past 2^31.
extern int64_t null_move_calls;
extern int64_t null_move_cutoffs;
extern int64_t beta_one;
extern int64_t beta_not_one;

// What a search reports to the front end that runs it while it runs.
struct search_reporter {
    virtual ~search_reporter() = default;
    // The periodic line that shows the search is alive.
    virtual void progress() = 0;
};
// The front end of the running search, or null for none.
extern search_reporter* reporter;

// 1 when the position is drawn by the fifty-move rule or by a repetition of a
// position in the undo stack (one earlier occurrence is enough).
int check_draw(const position* pos);

// The move a search answers with: the entry of the position's legal list that
// is the best move pv[0][0], or the first legal move when pv[0][0] is none of
// them (no depth completed, or a move left from an earlier search); null when
// the list is empty.
const move_entry* answer_from(const move_entry* legal, int n);

// The number of moves to a mate score: positive scores count the moves to
// give mate, negative ones the moves until the side is mated.
int mate_moves(int score);
