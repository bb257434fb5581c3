// The engine under a chess GUI: the UCI protocol loop.
#pragma once

#include "position/data.h"
#include "search/context.h"

// The game position of UCI mode.
extern position uci_game;

// Announces the engine and its options, then answers the GUI's commands
// line by line until "quit" or the end of input. Its searches run on
// `search`.
void uci(search_context* search);
