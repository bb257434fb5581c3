#include "search/state.h"

#include "board/makemove.h"

int CONSOLE = 1;
int UCI_mode = 0;
int Null_move = 1;
int QS_SEARCH = 1;
int64_t calctime = 15000;
int a_depth = 64;

int pv_length[MAX_PLY];
move_entry pv[MAX_PLY][MAX_PLY];
uint64_t inc_totalmoves = 0;
uint64_t inc_qnodes = 0;
int checknodes = 0;
// The first quiescence node of the run polls.
int checknodes_qs = 0;
// The first progress line comes after a quarter of a million nodes, as every
// later one, so that a short search prints none.
int update_output = 262144;
int exit_search = 0;
uint64_t start_search = 0;
uint64_t search_time = 0;
uint64_t bkup_time = 0;
int pondering = 0;
int search_depth = 0;
int sel_depth = 0;
int ALPHA_VAL = 0;
int alpha_value = 0;
move_entry current_move_show{};
int currmove_number = 0;
int legal_moves = 0;
move_entry bkup{};
int64_t null_move_calls = 0;
int64_t null_move_cutoffs = 0;
int64_t beta_one = 0;
int64_t beta_not_one = 0;
search_reporter* reporter = nullptr;

int check_draw(const position* pos) {
    if (pos->fifty > 100) return 1;
    const int k = pos->fifty + ply;
    if (k <= 4) return 0;
    // the same side is to move every second half-move back
    for (int t = 4; t < k && t <= pos->stack_ply; t += 2)
        if (movestack[pos->stack_ply - t].key == pos->hash_key) return 1;
    return 0;
}

int mate_moves(int score) {
    const int plies = MATE - (score < 0 ? -score : score);
    return score > 0 ? plies / 2 + 1 : plies / 2;
}

const move_entry* answer_from(const move_entry* legal, int n) {
    const move_entry& best = pv[0][0];
    for (int i = 0; i < n; ++i)
        if (legal[i].from == best.from && legal[i].to == best.to && legal[i].type == best.type) return &legal[i];
    return n > 0 ? &legal[0] : nullptr;
}
