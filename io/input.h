// Standard input, read through one buffer owned by the program. The command
// loops take whole lines from it; the search polls it without blocking. Lines
// of any length arrive whole, and several lines that arrive in one read are
// all handed out, in order.
#pragma once

#include <atomic>
#include <deque>
#include <string>

namespace io {

// Reads from descriptor fd from now on (0 at start), with an empty buffer and
// no kept lines. Tests point it at a pipe.
void use_input(int fd);

// The next line for a command loop, without its line end: first the lines
// the search kept, then new input; blocks until a line is there. A last line
// without a line end counts as a line. False at the end of input.
bool next_line(std::string* line);

// The next complete line if one can be had without waiting; false when none
// is waiting. Used by the search while it runs.
bool poll_line(std::string* line);

// True once the input has ended (closed, or a read failed) and every line of
// it has been handed out by poll_line or next_line.
bool input_ended();

// Waits until input arrives or ends; returns at once when a whole line is
// already waiting.
void wait_for_input();

// Holds the input back from the search while on: poll_line hands out no
// line and input_ended says false, so that a search runs as if nothing had
// arrived; every line waits for next_line. The bench runs so, so that no
// input can change its count.
void hold_input(bool on);

// Keeps a line read during a search for the command loop, which gets it from
// next_line after the search, in the order the lines were kept.
void keep_line(const std::string& line);

// Hands over every kept line, in order, and forgets them. A search that
// starts while lines are kept takes them: they arrived after the command
// that started it.
std::deque<std::string> take_kept();

// What the input said to a running search since it last asked.
struct search_signals {
    bool stop = false;       // "stop" (or "top")
    bool quit = false;       // "quit"
    bool ponderhit = false;  // "ponderhit", not after a stop or quit
    bool ended = false;      // the input has ended: the GUI is gone
};

// From now on a thread of its own reads the input (UCI mode): while a
// search (or a go perft count) runs it answers "isready" itself, signals
// stop, quit and ponderhit, and keeps every other line for the command
// loop, which takes them from next_line. Without it (the console, the tests that feed a pipe
// in the same process) take_signals reads the input itself.
void start_reader();

// The signals for a running search, cleared as they are handed out. The
// first call of a search acts on the lines that came after the command
// that started it (they waited for the command loop) before it answers,
// in their order; from then on the reader acts on each line as it comes,
// until search_over. Lines read or acted on are recorded in the log's
// dialogue. With the input held, nothing is signalled.
search_signals take_signals();
// The search has ended: lines that arrive from now on wait for the
// command loop, as between searches.
void search_over();
// Waits until a signal or input arrives; returns at once when one is there.
void wait_for_signal();

// Raised with a "stop" or "quit" for the running search and lowered when
// take_signals hands the signals out (or search_over): one relaxed load, so
// that a count can look at it far more often than it could take the
// signals. Says only that take_signals has a stop or quit to hand out.
const std::atomic<bool>& stop_raised();

}  // namespace io
