// The network's training positions as fixed records of 32 bytes, written by
// the self-play tool and read back by it, by the tests and by the trainer
// (tools/netgen/netdata.py reads the same layout). doc/network-data.md
// describes the layout byte by byte; every field is little-endian.
//
//   0..7    occupancy: bit s set when square s holds a piece (a1 = 0,
//           b1 = 1, ..., h1 = 7, a2 = 8, ..., h8 = 63)
//   8..23   one 4-bit code per occupied square, in ascending square order,
//           the first in the low half of byte 8: 0..5 a White pawn,
//           knight, bishop, rook, queen, king; 8..13 the same for Black
//   24..25  the search's score, centipawns, from the side to move's view
//   26      bits 0..1 the game's result from the side to move's view
//           (0 loss, 1 draw, 2 win); bit 2 Black to move; bits 3..6
//           castling rights White king side, White queen side, Black king
//           side, Black queen side; bit 7 zero
//   27      bits 0..3 the en-passant file plus one (1 = a .. 8 = h), 0 for
//           none; bits 4..7 zero
//   28      half-moves since the last capture or pawn move (0..100)
//   29      the move number, 255 for any beyond
//   30..31  the search's best move (a quiet one): bits 0..5 its from
//           square, bits 6..11 its to square (castling as the king's move,
//           e1g1), bits 12..15 zero
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace netgen {

constexpr int RECORD_BYTES = 32;
using record_bytes = std::array<uint8_t, RECORD_BYTES>;

// Results from the side to move's view.
enum : int { RESULT_LOSS = 0, RESULT_DRAW = 1, RESULT_WIN = 2 };

// One training position: a FEN with all six fields, the score and the
// result, both from the side to move's view, and the search's best move in
// coordinates (e2e4).
struct training_position {
    std::string fen;
    int score = 0;
    int result = RESULT_DRAW;
    std::string move;
};

// Packs a position; false (and out untouched) when the FEN is not one of a
// standard game that the record can hold (a missing field, a square count
// other than 64, a piece letter unknown, more than 32 pieces, not one king
// each, castling letters other than KQkq, an en-passant square off rank 6
// with White to move or off rank 3 with Black, a half-move count above 100), the score is outside int16, the
// result is not 0, 1 or 2 or the move is not four characters a1..h8 naming
// two different squares. A move number above 255 is kept as 255.
bool pack(const training_position& p, record_bytes* out);

// Reads a record back; false when it breaks the layout (more than 32
// pieces, a code that names no piece, not one king each, a reserved bit
// set, a result above 2, an en-passant file above 8, a half-move count
// above 100, a move whose squares are the same).
bool unpack(const record_bytes& in, training_position* out);

}  // namespace netgen
