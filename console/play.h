// Playing and analysing at the console: a typed move and the engine's reply,
// "analyze", and the search words "sort" and "pv".
#pragma once

#include "console/console.h"
#include "position/data.h"

// Plays a typed move for the side to move and lets the engine answer; a word
// that is no legal move is refused with a message.
void typed_move(position* pos, const char* word);
// The engine searches the position for its side, prints a report line per
// completed depth and plays its best move; or prints the game's result when
// it has no move.
void engine_reply(position* pos);
// Searches the position without a time limit until "stop" is typed; plays
// nothing.
void analyze(position* pos);

// The commands of this file: "analyze", "sort" and "pv".
extern const console_command play_commands[];
extern const int play_command_count;
