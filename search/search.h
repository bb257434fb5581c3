// The searches: quiescence, full-width alpha-beta and the root, and the poll
// that lets them stop in time.
#pragma once

#include "position/data.h"

// Follows captures and queen promotions (every legal move in check) until
// the position is quiet; the side to move may stand pat on the static value.
// Cutoffs return beta + 1.
int qsearch(position* pos, int alpha, int beta, int depth, int pv_flag);
// Full-width negamax search with null move, check extension and killers;
// returns beta on a cutoff. At remaining depth 0 it hands over to qsearch.
int alphabeta2(position* pos, int alpha, int beta, int depth, int null_ok);
// One iteration: every legal move of the position to the given depth. The
// best move ends in pv[0][0], the line in pv[0][0 .. pv_length[0] - 1].
int root(position* pos, int alpha, int beta, int depth);

// Reads every line waiting on the input and acts on the few that matter
// while a search runs; 1 when the search must end now.
int check_input();
// The clock poll of the searches: true when the search must stop, because
// the deadline less the margin has passed or the input says so.
bool poll_says_stop(int margin);

// Set when "quit" arrived during a search; the front end decides what it
// means (the UCI loop ends, the console only ends the search).
extern int quit_requested;
// The UCI Ponder option: a "stop" while it is on leaves the summary out of
// the log.
extern int ponder_mode;
// Set by a "stop" while ponder_mode is on.
extern int PONDER_STOP;
