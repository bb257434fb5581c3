// The position record, the square numbering, the piece codes and the small
// read-only tables that the whole engine shares.
#pragma once

#include <cstdint>

// Squares are indexes into a 10x12 mailbox: square = 10 * (10 - rank) + file,
// so a8 = 21, h8 = 28, a1 = 91, h1 = 98. Every other index is border.
constexpr int sq_of(int file, int rank) { return 10 * (10 - rank) + file; }
constexpr int file_of(int sq) { return sq % 10; }
constexpr int rank_of(int sq) { return 10 - sq / 10; }

// Piece codes: 0 empty, 1..6 White pawn, knight, bishop, rook, queen, king,
// -1..-6 the same for Black, 7 off the board.
enum : int { EMPTY = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6, BORDER = 7 };
constexpr int WHITE = 1;
constexpr int BLACK = -1;

static_assert(sq_of(1, 8) == 21 && sq_of(8, 8) == 28 && sq_of(1, 1) == 91 && sq_of(8, 1) == 98);
static_assert(sq_of(5, 5) == 55 && file_of(95) == 5 && rank_of(95) == 1);

// What undomove needs besides the plain reversal of a move.
struct undo_record {
    int16_t from;           // for castling the king's start square
    int16_t to;             // for castling the king's destination
    int16_t captured;       // code that stood on `to`; the pawn for en passant
    int16_t code;           // 0, castling kind 2..5, 6 en passant, promotion kind, or -1..-8 flags cleared
    int16_t captured_slot;  // slot of the captured piece, 0 for none
    int16_t old_ep_square;
    int16_t lost_rights;    // opponent rook right removed by capturing that rook: 0, 1 short, 2 long
    int16_t unused;
    int32_t old_fifty;
    int32_t old_material;
    uint64_t key;           // hash_key after the move
};

// Entries of the undo stack: entry k holds move k, entry 0 the set-up key.
constexpr int STACK_SIZE = 1024;

// One chess position. A plain aggregate that copies byte for byte, but a copy
// is not independent of the original: the undo records of the moves made
// since set-up live in the undo stack `record` points to, which both share
// (init gives a position the stack its caller owns).
// Moves made on one record overwrite the entries the other would need to take
// its own moves back, so moves are made and taken back on only one record at
// a time; a copy serves as a snapshot to read or to restore. A search in
// another thread copies the position and its stack into its own.
struct piece_tables;
struct position {
    undo_record* record;   // the undo stack: entry k holds move k
    // the piece values and rows its material is made of (position/tables.h)
    piece_tables* tables;
    int ply;               // the search's distance from its root; moves step it up and down
    // 1 for a Chess960 position: castling letters are read as Chess960's,
    // castling is the king taking its own rook, and the castling squares
    // below are those of its start position
    int chess960;
    // Castling rook start squares: [0] White queen side, [1] White king side,
    // [2] Black queen side, [3] Black king side; castling king start squares:
    // [0] White, [1] Black.
    int castle_rooks[4];
    int castle_kings[2];
    int board[120];        // piece code of every square, 7 on the border
    int slot[120];         // piece-list slot of the piece on each square, 0 for none
    int piece_list[31];    // square of the piece in each slot 1..30, 0 when empty
    int piece_count[11];   // pieces of each kind, indexed by code + 5 (kings not counted)
    int w_king;
    int b_king;
    int ep_square;         // square a pawn just passed over with a double step, or 0
    int color;             // 1 White to move, -1 Black
    int w_no_castling;      // 1 = White may not castle at all
    int b_no_castling;
    int w_short_rook_moved;
    int w_long_rook_moved;
    int b_short_rook_moved;
    int b_long_rook_moved;
    uint64_t hash_key;
    int material;          // running material + piece-square balance, White's view
    int halfmove_nr;       // 1 before White's first move, 2 before Black's, ...
    int stack_ply;         // moves made since set-up, the depth of the undo stack
    int fifty;             // half-moves since the last capture or pawn move
    // The same pieces as square sets, for the leaf counter: bb[code + 7] holds
    // the squares of each piece code, occ[0] Black's and occ[1] White's pieces.
    uint64_t bb[15];
    uint64_t occ[2];
};

// Piece-list slot ranges of the two colours.
constexpr int W_FIRST_SLOT = 1, W_LAST_SLOT = 15;
constexpr int B_FIRST_SLOT = 16, B_LAST_SLOT = 30;


// The empty-board template: 7 on the border, 0 on the 64 playing squares.
extern const int board[120];
// Piece characters indexed by code + 6 (no terminating zero).
extern const char pieces[13];
// File letters indexed by file - 1 (no terminating zero).
extern const char file_coord[8];
// Piece strings: index code for White and empty, 13 + code for Black.
extern const char* const piece_text[13];
extern const char* const board_piece_text[13];
// Piece kind |code| indexed by code + 6.
extern const int pc_index[13];

// Index into piece_text / board_piece_text for a piece code.
constexpr int piece_text_index(int code) { return code >= 0 ? code : 13 + code; }
