// Playing and analysing at the console: a typed move and the engine's reply,
// "analyze", and the search words "sort" and "pv".
#pragma once

#include "console/console.h"
#include <cstdint>

#include "position/data.h"
#include "search/context.h"

struct engine;

// Plays a typed move on the engine's console position for the side to move
// and lets the engine answer; a word that is no legal move is refused with
// a message.
void typed_move(engine& e, const char* word);
// The engine searches its console position for the side to move, within
// its reply limits, prints a report line per completed depth and plays its
// best move (from the book when the book has one); or prints the game's
// result when it has no move.
void engine_reply(engine& e);
// Searches the console position without a time limit until "stop" is
// typed; plays nothing.
void analyze(engine& e);

// The commands of this file, "analyze", "sort", "pv" and "bench", which work
// on the console's search context or its settings as well as its position.
struct play_command {
    const char* word;
    void (*run)(engine& e, const char* line);
};
extern const play_command play_commands[];
extern const int play_command_count;
