// Program entry and the console command loop.
#pragma once

#include "position/data.h"
#include "search/context.h"

// A console command: its word and its handler, which gets the console
// position and the whole input line.
using command_handler = void (*)(position* pos, const char* line);
struct console_command {
    const char* word;
    command_handler run;
};

// The diagnostic commands (the setting words are rows of the settings
// table, engine/settings.h).
extern const console_command diagnostic_commands[];
extern const int diagnostic_command_count;

struct engine;

// The program's start-up: settings, the engine's console position at the
// start position, the tables, the banner, piece values, Vorn.cfg and the
// log.
void start_up(engine& e);

// How the console loop ended.
enum class console_end { quit, uci };
// The console loop: prompt, line, command, until "quit", the end of input
// or "uci", on the engine's console position. Its searches run on the
// engine's search context.
console_end console_loop(engine& e);
