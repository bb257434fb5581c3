// The score scale and the choice of the answer, which every search shares.
#pragma once

#include "board/movegen.h"
#include "position/data.h"
#include "search/context.h"

// The score scale: centipawns from the side to move's view. A side mated at
// ply p scores p - MATE; anything beyond MATE_BOUND is a mate score.
constexpr int MATE = 9999999;
constexpr int MATE_BOUND = 9999935;
// A win the endgame tables give, at ply p, scores TB_WIN - p: beyond any
// evaluation, below every mate score, and nearer wins higher. Scores beyond
// TB_BOUND (table results and mates) count from the node that holds them when
// the transposition table keeps them.
constexpr int TB_WIN = MATE_BOUND - 1000;
constexpr int TB_BOUND = TB_WIN - MAX_PLY;

// What GUIs are shown: a table result prints as TABLE_CP centipawns less the
// plies from the root to the position the tables settled (a loss as the
// negative), so that it stands beyond any evaluation, below the mate scores
// and within the numbers GUIs and PGN tools hold. An evaluation prints as it
// is, kept short of that band.
constexpr int TABLE_CP = 20000;

// The centipawns a score that is no mate score prints as.
int printed_cp(int score);

// The move a search answers with: the entry of the position's legal list that
// is the best move pv[0][0], or the first legal move when pv[0][0] is none of
// them (no depth completed, or a move left from an earlier search); null when
// the list is empty.
const move_entry* answer_from(const search_context* s, const move_entry* legal, int n);

// The number of moves to a mate score: positive scores count the moves to
// give mate, negative ones the moves until the side is mated.
int mate_moves(int score);
