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

// The search-setting and diagnostic commands.
extern const console_command diagnostic_commands[];
extern const int diagnostic_command_count;

// Reads the number that follows the command word of line. False when there
// is none (no digits, trailing text such as "3abc", or a value beyond the
// range of an int).
bool read_int_argument(const char* line, int* out);

// The program's start-up: settings, the console position at the start
// position, the tables, the banner, piece values, Vorn.cfg and the log.
void start_up(position* console_pos);

// How the console loop ended.
enum class console_end { quit, uci };
// The console loop: prompt, line, command, until "quit", the end of input
// or "uci". Its searches run on `search`.
console_end console_loop(position* console_pos, search_context* search);
