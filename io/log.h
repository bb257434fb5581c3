// The log file of the engine's dialogue and settings.
#pragma once

#include <cstdio>

// Name of the log file.
extern char log_file[250];
// Start-up switch: a log is wanted; cleared when the file cannot be opened.
extern int log_wanted;
// The open log, or null.
extern FILE* log_stream;
// Dialogue switch of UCI mode.
extern int log_dialogue;

// Opens log_file for writing when log_wanted is set and writes the start-up
// header; without a file log_wanted becomes 0 and the engine runs on silently.
void open_log();
// Writes out what the log holds. When that fails (a full disk, say) the log
// is closed and stays off for the rest of the run; play goes on.
void log_flush();
// Records one console command word.
void log_console_command(const char* word);
