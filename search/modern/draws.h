// Draws as the rules of chess define them, for the modern search: the
// fifty-move rule, and a position repeated with the same side to move, the
// same castling rights and the same en-passant square.
#pragma once

#include "position/data.h"

// True when the position is drawn by the fifty-move rule (a hundred
// half-moves without a capture or pawn move) or repeats a position of the
// undo stack. The look back ends at the last capture or pawn move, at the
// last move that took a castling right away, and at a null move, so that
// only positions with the same rights and the same side to move compare.
// A side mated on the hundredth half-move is mated, not drawn: the mate ends
// the game before the count can. `in_check` says whether the side to move
// is in check; only then, with the count run out, are its moves generated.
bool rules_draw(position* pos, bool in_check);
