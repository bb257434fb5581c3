// The staged move picker of the modern search. It hands out the legal moves
// of a node one at a time in the order that finds a cutoff soonest: the
// table's move, captures that win or hold material (most valuable victim
// first, least valuable attacker next), the two killers of the ply, the
// counter move, the quiet moves by their history, and last the captures
// that lose material by static exchange.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "position/data.h"
#include "search/modern_state.h"

class move_picker {
public:
    // list holds the n legal moves of pos; p is the node's ply.
    move_picker(const position* pos, modern_state* st, move_entry* list, int n, uint16_t tt_move, int p);
    // The next move, or false when none is left. After skip_quiets() no
    // quiet move comes any more, except one already handed out.
    bool next(move_entry* out);
    void skip_quiets() { skip_quiets_ = true; }
    // The stage the last move came from is one of the quiet stages.
    bool from_quiet_stage() const { return stage_ >= KILLERS && stage_ < BAD_CAPTURES; }
    // The history score of a quiet move at this node.
    int quiet_score(const move_entry& m) const;

private:
    enum stage : int { TABLE, SCORE_NOISY, GOOD_CAPTURES, KILLERS, COUNTER, SCORE_QUIETS, QUIETS, BAD_CAPTURES, DONE };
    // Hands out move i (and marks it used).
    bool take(int i, move_entry* out);
    // The index of an unused move of the kind with the top score, or -1.
    int best_of(int kind) const;
    // The index of an unused quiet move equal to m, or -1.
    int find_quiet(const move_entry& m) const;

    const position* pos_;
    modern_state* st_;
    move_entry* list_;
    int n_;
    uint16_t tt_move_;
    int p_;
    int stage_ = TABLE;
    int killer_index_ = 0;
    bool skip_quiets_ = false;
    // per move: kind (0 used, 1 good capture, 2 bad capture, 3 quiet) and score
    uint8_t kind_[MAX_MOVES];
    int score_[MAX_MOVES];
};

// The move captures, takes en passant or promotes.
inline bool is_noisy(const move_entry& m) {
    return (m.captured != 0 && (m.type < MV_CASTLE_WK || m.type > MV_CASTLE_BQ)) || m.type >= MV_EP;
}
