#include "search/poll.h"

#include <cstdio>
#include <string>
#include <vector>

#include "io/clock.h"
#include "io/input.h"
#include "io/log.h"
#include "io/words.h"
#include "search/threads.h"

namespace {

// Acts on one line; true when it ends the search. Lines that are no
// business of a running search are kept for the command loop. Once a "go"
// has been kept, every later line belongs to the search that go will start,
// and is kept too, so that each go gets its own "stop".
bool act_on(search_context* s, const std::string& line) {
    const std::vector<std::string> words = io::words_of(line);
    const std::string word = words.empty() ? "" : words[0];
    if (s->go_kept) {
        io::keep_line(line);
        return false;
    }
    if (word == "stop" || word == "top") {
        if (s->settings->ponder) s->ponder_stop = 1;
        s->deadline = 0;
        s->pondering = 0;
        return true;
    }
    if (word == "quit") {
        s->deadline = 0;
        s->pondering = 0;
        s->quit_requested = 1;
        return true;
    }
    if (word == "ponderhit") {
        // only a search that ponders has a hit to wait for
        if (!s->pondering) return false;
        s->pondering = 0;
        s->deadline = now_ms() + s->ponderhit_allotment;
        if (log_stream != nullptr) {
            std::fprintf(log_stream, "\nPONDERHIT: search_time: %llu, bkup_time: %llu\n",
                         static_cast<unsigned long long>(s->deadline),
                         static_cast<unsigned long long>(s->ponderhit_allotment));
            log_flush();
        }
        s->poll_countdown = 256;
        return false;
    }
    if (word == "isready") {
        // a GUI waits for the answer before it sends anything else
        std::printf("readyok\n");
        std::fflush(stdout);
        return false;
    }
    if (word == "go") s->go_kept = true;
    io::keep_line(line);
    return false;
}

}  // namespace

// Every complete line that arrived is acted on, in order: first the lines
// kept before, which came after the command that started this search, then
// new ones. The end of the input (the GUI is gone) ends the search like
// "stop".
int check_input(search_context* s) {
    int stop = 0;
    s->go_kept = false;
    for (const std::string& line : io::take_kept())
        if (act_on(s, line)) stop = 1;
    std::string line;
    while (io::poll_line(&line)) {
        if (log_dialogue && log_stream != nullptr) {
            std::fprintf(log_stream, ">>> RECEIVED FROM GUI >>> %s\n", line.c_str());
            log_flush();
        }
        if (act_on(s, line)) stop = 1;
    }
    // the GUI is gone: its input ended, or nobody reads our output
    if (io::input_ended() || std::ferror(stdout)) {
        s->deadline = 0;
        s->pondering = 0;
        stop = 1;
    }
    return stop;
}

bool poll_says_stop(search_context* s, int margin) {
    // once stopping, every node that polls unwinds at once
    if (s->exit_search) return true;
    // a helper thread stops when the main thread says so, and only then
    if (s->stop_signal != nullptr) {
        s->published_nodes->store(s->nodes, std::memory_order_relaxed);
        return s->stop_signal->load(std::memory_order_relaxed);
    }
    const uint64_t t = now_ms();
    if (check_input(s)) return true;
    // the first iteration always completes, so that even the shortest clock
    // gets a searched move; only "stop", "quit" or the end of input cut it
    if (s->completed_depths == 0) return false;
    // while pondering no limit counts: the answer waits for "ponderhit"
    // (after which the limits count) or "stop"
    if (s->pondering) return false;
    if (s->node_limit != 0 && all_nodes(*s) >= s->node_limit) return true;
    // The search stops a little before its deadline, for the time the
    // answer takes to reach the GUI; a short allotment keeps most of its
    // time, so that "movetime 20" searches for about 15 ms, not 1.
    const int64_t keep = s->allotment / 4;
    if (margin > keep) margin = static_cast<int>(keep < 0 ? 0 : keep);
    return t + static_cast<uint64_t>(margin) > s->deadline;
}
