#include "search/poll.h"

#include <algorithm>
#include <cstdio>

#include "io/clock.h"
#include "io/input.h"
#include "io/log.h"
#include "search/threads.h"

// Acts on what the input said since the last look: "stop", "quit" and
// "ponderhit" (the input's owner answered "isready" and kept every other
// line for the command loop). The end of the input (the GUI is gone), or an
// output nobody reads, ends the search like "stop".
int check_input(search_context* s) {
    const io::search_signals said = io::take_signals();
    int stop = 0;
    if (said.ponderhit && s->pondering) {
        // only a search that ponders has a hit to wait for
        s->pondering = 0;
        s->deadline = now_ms() + s->ponderhit_allotment;
        // the soft limit counts from the hit too, with the same share
        if (s->soft_allotment > 0) {
            s->soft_from = now_ms();
            s->soft_allotment = std::max<int64_t>(1, s->soft_allotment * 7 / 10);
        }
        if (log_stream != nullptr) {
            std::fprintf(log_stream, "\nPONDERHIT: search_time: %llu, bkup_time: %llu\n",
                         static_cast<unsigned long long>(s->deadline),
                         static_cast<unsigned long long>(s->ponderhit_allotment));
            log_flush();
        }
        s->poll_countdown = 256;
    }
    if (said.stop) {
        if (s->settings->ponder) s->ponder_stop = 1;
        s->deadline = 0;
        s->pondering = 0;
        stop = 1;
    }
    if (said.quit) {
        s->deadline = 0;
        s->pondering = 0;
        s->quit_requested = 1;
        stop = 1;
    }
    if (said.ended || std::ferror(stdout)) {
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
