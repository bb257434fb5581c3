#include <cstdio>
#include <string>

#include "io/clock.h"
#include "io/input.h"
#include "io/log.h"
#include "search/poll.h"

int ponder_mode = 0;

// Every complete line that arrived is acted on, in order; the lines that are
// no business of a running search are kept for the command loop. The end of
// the input (the GUI is gone) ends the search like "stop".
int check_input(search_context* s) {
    int stop = 0;
    std::string line;
    while (io::poll_line(&line)) {
        if (log_dialogue && log_stream != nullptr) {
            std::fprintf(log_stream, ">>> RECEIVED FROM GUI >>> %s\n", line.c_str());
            log_flush();
        }
        if (line == "stop" || line == "top") {
            if (ponder_mode) s->ponder_stop = 1;
            s->deadline = 0;
            s->pondering = 0;
            stop = 1;
        } else if (line == "quit") {
            s->deadline = 0;
            s->pondering = 0;
            s->quit_requested = 1;
            stop = 1;
        } else if (line == "ponderhit") {
            s->pondering = 0;
            s->deadline = now_ms() + s->ponderhit_allotment;
            if (log_stream != nullptr) {
                std::fprintf(log_stream, "\nPONDERHIT: search_time: %llu, bkup_time: %llu\n",
                             static_cast<unsigned long long>(s->deadline), static_cast<unsigned long long>(s->ponderhit_allotment));
                log_flush();
            }
            s->poll_countdown = 256;
        } else if (line == "isready") {
            // a GUI waits for the answer before it sends anything else
            std::printf("readyok\n");
            std::fflush(stdout);
        } else {
            io::keep_line(line);
        }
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
    if (s->node_limit != 0 && s->nodes >= s->node_limit) return true;
    const uint64_t t = now_ms();
    if (check_input(s)) return true;
    return !s->pondering && t + static_cast<uint64_t>(margin) > s->deadline;
}
