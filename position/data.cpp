/*
 * Constant tables that give the empty mailbox and turn piece codes and files into text.
 */
#include "position/data.h"

namespace {

constexpr int B = BORDER;

}  // namespace

// One border column a side is enough because rows adjoin: a knight jumping right from 28 lands on
// 20 or 40, both border. Upward and downward jumps need two rows.
const int board[120] = {
    B, B, B, B, B, B, B, B, B, B,
    B, B, B, B, B, B, B, B, B, B,
    B, 0, 0, 0, 0, 0, 0, 0, 0, B,
    B, 0, 0, 0, 0, 0, 0, 0, 0, B,
    B, 0, 0, 0, 0, 0, 0, 0, 0, B,
    B, 0, 0, 0, 0, 0, 0, 0, 0, B,
    B, 0, 0, 0, 0, 0, 0, 0, 0, B,
    B, 0, 0, 0, 0, 0, 0, 0, 0, B,
    B, 0, 0, 0, 0, 0, 0, 0, 0, B,
    B, 0, 0, 0, 0, 0, 0, 0, 0, B,
    B, B, B, B, B, B, B, B, B, B,
    B, B, B, B, B, B, B, B, B, B,
};

const char pieces[13] = {'k', 'q', 'r', 'b', 'n', 'p', '.', 'P', 'N', 'B', 'R', 'Q', 'K'};
const char file_coord[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
// Black runs from king to pawn, since 13 + code puts -6 at 7 and -1 at 12.
const char* const piece_text[13] = {" . ", "P", "N", "B", "R", "Q", "K",
                                     "k", "q", "r", "b", "n", "p"};
const char* const board_piece_text[13] = {" . ", "[P]", "[N]", "[B]", "[R]", "[Q]", "[K]",
                                      "{k}", "{q}", "{r}", "{b}", "{n}", "{p}"};
const int pc_index[13] = {6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
