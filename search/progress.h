// The lines a running search prints to show it is alive, and the time format
// of the console's reports.
#pragma once

#include <cstdio>

// The UCI progress line: depth, nodes, the score of the last completed
// iteration, speed and the root move being searched.
void uci_output();
// The console's self-overwriting status line: depth, time, value, best move.
void console_output();
// Prints seconds as "%7.2f" below 59 s, else as minutes:seconds.
void showtime(double seconds);
// The score part of a UCI info line: "score cp N " or "score mate N ".
void print_uci_score(FILE* out, int score);
// Nodes per second of the running search, over at least one millisecond.
double search_nps(unsigned long long nodes, unsigned long long elapsed_ms);
