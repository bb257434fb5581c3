// The move record and the legal move generator.
#pragma once

#include <cstdint>

#include "position/data.h"

// One move: squares, the captured code, the ordering score and the kind.
struct move_entry {
    int16_t from;
    int16_t to;
    int16_t captured;  // code on `to` before the move; the pawn for en passant
    int16_t score;     // move-ordering score, filled by the ordering functions
    int16_t type;      // 0 ordinary, 2..5 castling, 6 en passant, 7..10 / 17..20 promotions
};
static_assert(sizeof(move_entry) == 10);

// The same move: the same squares and the same kind (a promotion's piece
// included).
inline bool same_move_of(const move_entry& a, const move_entry& b) {
    return a.from == b.from && a.to == b.to && a.type == b.type;
}

// Room that every move list provides.
constexpr int MAX_MOVES = 256;

// Move kinds.
enum : int {
    MV_NORMAL = 0,
    MV_CASTLE_WK = 2, MV_CASTLE_WQ = 3, MV_CASTLE_BK = 4, MV_CASTLE_BQ = 5,
    MV_EP = 6,
    MV_PROMO_WQ = 7, MV_PROMO_WN = 10,
    MV_PROMO_BQ = 17, MV_PROMO_BN = 20,
};

// Step tables: king steps, knight jumps, rook, bishop and queen directions.
extern const int king_offsets[8];
extern const int knight_offsets[8];
extern const int rook_offsets[4];
extern const int bishop_offsets[4];
extern const int queen_offsets[8];

// Writes every legal move of the side to move into list (room for 256) and
// returns their number. The position is changed only temporarily.
int generate_legal_moves(position* pos, move_entry* list);
// The same for a caller that knows whether the side to move is in check,
// which spares the generator that test when it is not.
int generate_legal_moves(position* pos, move_entry* list, bool in_check);
// Only the noisy legal moves (captures, en passant, every promotion), or only
// the quiet ones (the rest, castling included), each in the order that
// generate_legal_moves lists them.
int generate_noisy_moves(position* pos, move_entry* list, bool in_check);
int generate_quiet_moves(position* pos, move_entry* list, bool in_check);

// A single move checked without a list, for a move that comes from elsewhere
// (the table, the killers) and may not fit this position at all. The side to
// move's move from `from` to `to` of kind `type` (squares outside the board
// are refused), written into out as the generator writes it, captured piece
// included: pseudo_legal_move asks only whether the piece moves so (castling
// is tested in full, safe squares included), legal_move also that it leaves
// its own king unattacked. The position is changed only temporarily.
bool pseudo_legal_move(position* pos, int from, int to, int type, move_entry* out);
bool legal_move(position* pos, int from, int to, int type, move_entry* out);
// Whether a pseudo-legal move m of the side to move leaves its king
// unattacked.
bool leaves_king_safe(const position* pos, const move_entry& m);
