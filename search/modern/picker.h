// The staged move picker of the modern search. It hands out the legal moves
// of a node one at a time in the order that finds a cutoff soonest: the
// table's move, captures that win or hold material (most valuable victim
// first, least valuable attacker next), the two killers of the ply, the
// counter move, the quiet moves by their history, and last the captures
// that lose material by static exchange.
//
// The moves are made only when they are needed: the table's move, the
// killers and the counter move are each checked on the board alone, the
// noisy moves are generated when the table's move has not cut off, the quiet
// ones only when the killers and the counter move are through, so that a
// node cut off early never pays for a whole list. Each part comes out of the
// generator in the order of the full list, so the order of the moves is the
// one a picker over the whole list would give.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "position/data.h"
#include "search/modern/modern_state.h"

class move_picker {
public:
    // The legal moves of pos, written into room (MAX_MOVES of them) as
    // their stages come; p is the node's ply, in_check whether the side to
    // move is in check.
    move_picker(position* pos, modern_state* st, move_entry* room, uint16_t tt_move, int p, bool in_check);

    // The quiescence search out of check: only the captures, en-passant
    // captures and queen promotions of the capture generator, which are not
    // tested for leaving the king attacked (the caller tests each after
    // making it); no quiet move comes.
    struct captures_only {};
    move_picker(captures_only, position* pos, modern_state* st, move_entry* room, uint16_t tt_move, int p);

    // The next move, or false when none is left. After skip_quiets() no
    // quiet move comes any more, except one already handed out.
    bool next(move_entry* out);
    void skip_quiets() { skip_quiets_ = true; }
    // The history score of a quiet move at this node.
    int quiet_score(const move_entry& m) const;
    // How many moves next() has handed out.
    int handed_out() const { return handed_out_; }

private:
    enum stage : int {
        TABLE, GENERATE_NOISY, GOOD_CAPTURES, KILLERS, COUNTER, GENERATE_QUIETS, QUIETS, BAD_CAPTURES, DONE
    };
    // One move of the room with its ordering score.
    struct rated {
        int score;
        int index;
    };
    // The continuation history row of the move `back` plies before, or null.
    const int16_t* continuation_row(int back) const;
    // Hands out m as the next move.
    bool hand_out(const move_entry& m, move_entry* out);
    // The stages that check or generate, kept out of next() so that the
    // calls that only hand out the next move of a sorted stage stay cheap.
    [[gnu::noinline]] bool table_move(move_entry* out);
    [[gnu::noinline]] void generate_noisy();
    [[gnu::noinline]] void generate_quiets();
    // Whether m was handed out before the lists were made: the table's move,
    // a killer or the counter move.
    bool handed_early(const move_entry& m) const;
    // The quiet legal move that a killer or the counter move names here, not
    // handed out yet, or false.
    [[gnu::noinline]] bool fresh_quiet(const move_entry& named, move_entry* out);

    position* pos_;
    modern_state* st_;
    move_entry* room_;
    uint16_t tt_move_;
    int p_;
    bool in_check_ = false;
    bool captures_only_ = false;
    int stage_ = TABLE;
    int killer_index_ = 0;
    bool skip_quiets_ = false;
    int handed_out_ = 0;
    // the moves handed out before their list was made
    move_entry early_[4];
    int early_count_ = 0;
    // the noisy and the quiet moves, each sorted best first when their stage
    // comes; captures that fail the exchange test move to bad_
    rated noisy_[MAX_MOVES], quiet_[MAX_MOVES], bad_[MAX_MOVES];
    int noisy_count_ = 0, quiet_count_ = 0, bad_count_ = 0;
    int noisy_total_ = 0;  // noisy moves in the room, the quiet ones follow
    int cursor_ = 0;
};

// The move captures, takes en passant or promotes.
inline bool is_noisy(const move_entry& m) {
    return (m.captured != 0 && (m.type < MV_CASTLE_WK || m.type > MV_CASTLE_BQ)) || m.type >= MV_EP;
}
