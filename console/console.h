// Program entry and the console command loop.
#pragma once

#include "position/data.h"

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
// is none (no digits, or a value beyond the range of an int).
bool read_int_argument(const char* line, int* out);

// Runs the whole program: start-up, then the console loop until "quit", the
// end of input, or the end of UCI mode. Returns the exit status.
int vorn_main();
