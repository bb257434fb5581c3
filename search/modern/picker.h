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
#include "search/modern/modern_state.h"

class move_picker {
public:
    // list holds the n legal moves of pos; p is the node's ply.
    move_picker(const position* pos, modern_state* st, move_entry* list, int n, uint16_t tt_move, int p);
    // The next move, or false when none is left. After skip_quiets() no
    // quiet move comes any more, except one already handed out.
    bool next(move_entry* out);
    void skip_quiets() { skip_quiets_ = true; }
    // The history score of a quiet move at this node.
    int quiet_score(const move_entry& m) const;

private:
    enum stage : int { TABLE, SCORE_NOISY, GOOD_CAPTURES, KILLERS, COUNTER, SCORE_QUIETS, QUIETS, BAD_CAPTURES, DONE };
    // One move of the list with its ordering score.
    struct rated {
        int score;
        int index;
    };
    // Hands out move i unless it was handed out already.
    bool take(int i, move_entry* out);
    // The index of a quiet move equal to m that is still to come, or -1.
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
    bool used_[MAX_MOVES];
    // the noisy and the quiet moves, each sorted best first when their stage
    // comes; captures that fail the exchange test move to bad_
    rated noisy_[MAX_MOVES], quiet_[MAX_MOVES], bad_[MAX_MOVES];
    int noisy_count_ = 0, quiet_count_ = 0, bad_count_ = 0;
    int cursor_ = 0;
};

// The move captures, takes en passant or promotes.
inline bool is_noisy(const move_entry& m) {
    return (m.captured != 0 && (m.type < MV_CASTLE_WK || m.type > MV_CASTLE_BQ)) || m.type >= MV_EP;
}
