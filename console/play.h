// Playing and analysing at the console: a typed move and the engine's reply,
// "analyze", and the search words "sort" and "pv".
#pragma once

#include "console/console.h"
#include <cstdint>

#include "position/data.h"
#include "search/context.h"

// The console's limits of the engine reply: milliseconds per move, and the
// depth (the reply searches depths 1 to a_depth - 1). "st" and "sd" set them.
extern int64_t calctime;
extern int a_depth;

// Plays a typed move for the side to move and lets the engine answer; a word
// that is no legal move is refused with a message.
void typed_move(position* pos, search_context* s, const char* word);
// The engine searches the position for its side, prints a report line per
// completed depth and plays its best move; or prints the game's result when
// it has no move.
void engine_reply(position* pos, search_context* s);
// Searches the position without a time limit until "stop" is typed; plays
// nothing.
void analyze(position* pos, search_context* s);

// The commands of this file, "analyze", "sort" and "pv", which work on the
// console's search context as well as its position.
struct play_command {
    const char* word;
    void (*run)(position* pos, search_context* s, const char* line);
};
extern const play_command play_commands[];
extern const int play_command_count;
