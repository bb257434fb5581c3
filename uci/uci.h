// The engine under a chess GUI: the UCI protocol loop.
#pragma once

#include "position/data.h"
#include "search/context.h"

struct engine;

// Announces the engine and its options, then answers the GUI's commands
// line by line until "quit" or the end of input, on the engine's UCI game.
// Its searches run on the engine's search context.
void uci(engine& e);
