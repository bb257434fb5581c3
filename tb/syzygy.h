// Endgame tablebases in the Syzygy format: win/draw/loss (.rtbw) and
// distance to zeroing (.rtbz) files, read from memory-mapped files.
//
// The tables hold positions without castling rights, with at most as many
// pieces (kings included) as the largest table loaded. Every probe copies the
// position it is given and makes its moves on the copy, so the caller's
// record is never changed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "position/data.h"

namespace tb {

// Results from the side to move's point of view.
enum : int {
    LOSS = -2,          // lost
    BLESSED_LOSS = -1,  // lost, but the fifty-move rule saves it
    DRAW = 0,
    CURSED_WIN = 1,     // won, but the fifty-move rule spoils it
    WIN = 2,
};

// What loading a path found.
struct load_result {
    int tables = 0;       // material balances with a usable win/draw/loss file
    int dtz_tables = 0;   // of those, how many also have a usable DTZ file
    int largest = 0;      // pieces of the largest usable table, kings included
    // one line for each file refused and each folder that is not there
    std::vector<std::string> problems;
};

// Loads the tables of the folders in path (separated by ':'), replacing what
// was loaded before; an empty path, or "<empty>", unloads. Files of other
// names are passed over; a table file that is empty, too short for what its
// header announces, or not a table file at all is refused and never read.
load_result load(const std::string& path);

// Pieces of the largest table loaded, kings included; 0 when none, or while
// the tables are set aside. Kept in a variable that the searches read at
// every node, so that without tables the test costs one load and a branch.
extern int usable_pieces;
inline int largest() { return usable_pieces; }

// Sets the loaded tables aside (true) or back (false), without unloading
// them: the bench searches as if there were none. Returns the setting before.
bool set_aside(bool aside);

// True when the position may be probed: no castling rights, no more pieces
// than the largest table, and room on the undo stack for the probe's moves.
bool probeable(const position* pos);

// The position's result for the side to move (LOSS .. WIN), as the tables
// and a search of the captures give it. False when the position is not in
// the tables or a table could not be read.
bool probe_wdl(const position* pos, int* result);

// Distance to zeroing for the side to move, in plies: positive when winning
// (CURSED_WIN gives 100 more than its distance), negative when losing, 0 for
// a draw. A table that counts in moves gives a distance that may be one ply
// longer than the true one. False as for probe_wdl.
bool probe_dtz(const position* pos, int* result);

// One root move's value from the table: the move's distance to zeroing
// counted from the root (positive when the mover wins) and its rank, higher
// being better. With rule50 a win that the fifty-move rule (the position's
// own counter included) would spoil ranks below every sure win, and a loss
// that it would save above every sure loss.
struct root_rank {
    int dtz = 0;
    int rank = 0;
};

// Ranks the n moves of pos into ranks[] and returns the number that keep the
// best rank (all of them equal), moved to the front of moves in their order;
// returns -1 and leaves moves as they were when the position is not in the
// tables. Wins are ranked by their distance (the nearest first), losses by
// theirs (the longest first), draws all alike.
int rank_root_moves(const position* pos, move_entry* moves, int n, bool rule50, root_rank* ranks);

// Probes that found their position in a table since the counter was last
// set to zero.
extern std::atomic<uint64_t> hits;

// The options, as the UCI front end sets them.

}  // namespace tb
