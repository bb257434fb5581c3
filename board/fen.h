// Reading a position from FEN text and writing one back.
#pragma once

#include "position/data.h"

// The FEN of the standard start position.
inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Why a FEN text was refused; FEN_OK when it was set up.
enum fen_result : int {
    FEN_OK = 0,
    FEN_NO_WHITE_KING,
    FEN_NO_BLACK_KING,
    FEN_TWO_WHITE_KINGS,
    FEN_TWO_BLACK_KINGS,
    FEN_TOO_MANY_WHITE,
    FEN_TOO_MANY_BLACK,
    FEN_SIDE_NOT_TO_MOVE_IN_CHECK,
};

// Sets up pos from a FEN text (a leading word beginning with 's', such as
// "setboard", is skipped). The reader is forgiving: it takes what it
// recognises and keeps defaults for the rest. A text that gives a colour no
// king or two kings, more than 15 other pieces, or leaves the side not to move
// in check cannot be represented: it is refused, and pos and the castling
// globals stay as they were. pos must have been through `init` once.
int fenread(position* pos, const char* text);

// A one-line explanation of a refusal, for the front ends.
const char* fen_error_text(int result);

// The halfmove clock and the move number read from a FEN stop at this
// figure; the writers stop there too, so that a game played on beyond it
// writes a FEN that reads back the same.
constexpr int FEN_NUMBER_CAP = 99999999;
constexpr int fen_number(int v) { return v > FEN_NUMBER_CAP ? FEN_NUMBER_CAP : v; }

// Writes the board, side, castling and en-passant fields and a final blank
// into out (room for 84 characters).
void fenwrite(const position* pos, char* out);
