// The console's help text.
#pragma once

// The version text of the engine.
extern const char* const VERSION;

// Prints the list of console commands.
void print_help();
