// Making and taking back moves, with the program-wide undo stack.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "position/data.h"

// What undomove needs besides the plain reversal of a move.
struct undo_record {
    int16_t from;           // for castling the king's start square
    int16_t to;             // for castling the king's destination
    int16_t captured;       // code that stood on `to`; the pawn for en passant
    int16_t code;           // 0, castling kind 2..5, 6 en passant, promotion kind, or -1..-8 flags cleared
    int16_t captured_slot;  // slot of the captured piece, 0 for none
    int16_t old_ep_field;
    int16_t lost_rights;    // opponent rook right removed by capturing that rook: 0, 1 short, 2 long
    int16_t unused;
    int32_t old_fifty;
    int32_t old_material;
    uint64_t key;           // hash_key after the move
};

// Entries of the undo stack: entry k holds move k, entry 0 the set-up key.
constexpr int STACK_SIZE = 1024;
// Plies the search may add on top of a game; game moves beyond
// MAX_GAME_PLY are refused so that a search never outgrows the stack.
constexpr int SEARCH_PLY_RESERVE = 160;
constexpr int MAX_GAME_PLY = STACK_SIZE - 1 - SEARCH_PLY_RESERVE;

extern undo_record movestack[STACK_SIZE];

// Plays a move generated for pos in its current state. The move is trusted;
// the caller keeps stack_ply below STACK_SIZE - 1.
void domove(move_entry move, position* pos);
// Takes back the last move made on pos.
void undomove(position* pos);
// The same for perft, which only counts: the key, the material and the piece
// counts are left as they are (and wrong) until the move is taken back with
// undomove_counting, which must undo every move domove_counting made.
void domove_counting(move_entry move, position* pos);
void undomove_counting(position* pos);
// Forgets all but the last `keep` moves of pos's undo history, so that more
// moves fit; those moves can then no longer be taken back, and the draw test
// looks back only as far as what is kept.
void trim_history(position* pos, int keep);
