// The log file of the engine's dialogue and settings.
#pragma once

#include <cstdio>
#include <string>

// Name of the log file.
extern char log_file[250];
// Start-up switch: a log is wanted; cleared when the file cannot be opened.
extern int log_wanted;
// The open log, or null.
extern FILE* log_stream;
// Dialogue switch of UCI mode.
extern int log_dialogue;

// The settings the log's header records, handed over by the start-up.
struct log_header {
    int null_move;        // null-move depth reduction
    int hash_size;        // the hash and book keys of Vorn.cfg, as read
    int own_book;
    int book_depth;
    int white_values[5];  // piece values, pawn to queen
    int black_values[5];  // the same for Black, as positive numbers
    // With the table or the book switched on, the header tells what is in
    // use instead of the keys as read.
    bool table_or_book_on = false;
    int table_mb = 0;          // megabytes of the table in use
    const char* book = "";     // the book in use, or why there is none
};

// Opens log_file for writing when log_wanted is set and writes the start-up
// header; without a file log_wanted becomes 0 and the engine runs on silently.
void open_log(const log_header& h);
// Writes out what the log holds. When that fails (a full disk, say) the log
// is closed and stays off for the rest of the run; play goes on.
void log_flush();
// Records one console command word.
void log_console_command(const char* word);
// Records a line as read from the GUI in the dialogue of UCI mode, when the
// dialogue is logged.
void log_received(const std::string& line);
