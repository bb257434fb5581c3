#include "io/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>

namespace io {

namespace {

int input_fd = 0;
// Bytes read but not yet handed out as a line.
std::string pending;
// Lines the search read and left for the command loop.
std::deque<std::string> kept;
// The descriptor reported the end of input or a failure.
bool ended = false;
// The search's polls get nothing (hold_input).
bool held = false;

// Takes the first whole line out of the buffer; at the end of input the rest
// of the buffer is the last line.
bool take_line(std::string* line) {
    const size_t nl = pending.find('\n');
    if (nl != std::string::npos) {
        line->assign(pending, 0, nl);
        pending.erase(0, nl + 1);
        return true;
    }
    if (ended && !pending.empty()) {
        line->swap(pending);
        pending.clear();
        return true;
    }
    return false;
}

// Reads once from the descriptor, waiting for input only when `wait` is set.
// A failed read ends the input: a descriptor that fails once keeps failing,
// and retrying it would spin.
void fill(bool wait) {
    if (ended) return;
    pollfd p{input_fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, wait ? -1 : 0);
        if (r > 0) break;
        if (r == 0) return;  // nothing waiting
        if (errno != EINTR) {
            ended = true;
            return;
        }
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(input_fd, chunk, sizeof chunk);
        if (n > 0) {
            pending.append(chunk, static_cast<size_t>(n));
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        ended = true;  // end of input, or a read that failed
        return;
    }
}

}  // namespace

void use_input(int fd) {
    input_fd = fd;
    pending.clear();
    kept.clear();
    ended = false;
}

// What the program wrote goes out before it waits: a prompt has no line end.
static void flush_output() { std::fflush(stdout); }

bool next_line(std::string* line) {
    if (!kept.empty()) {
        *line = std::move(kept.front());
        kept.pop_front();
        return true;
    }
    for (;;) {
        if (take_line(line)) return true;
        if (ended) return false;
        flush_output();
        fill(true);
    }
}

bool poll_line(std::string* line) {
    // Reads on while bytes are waiting and no line is complete yet, so that
    // a long line, or a last line cut by the end of input, acts at this poll;
    // a bounded number of reads keeps a flood of input from holding the
    // search here.
    if (held) return false;
    for (int reads = 0;; ++reads) {
        if (take_line(line)) return true;
        if (reads == 64) return false;
        const size_t before = pending.size();
        const bool was_ended = ended;
        fill(false);
        if (pending.size() == before && ended == was_ended) return false;
    }
}

void wait_for_input() {
    if (pending.find('\n') == std::string::npos) {
        flush_output();
        fill(true);
    }
}

bool input_ended() { return !held && ended && pending.empty(); }

void hold_input(bool on) { held = on; }

void keep_line(const std::string& line) { kept.push_back(line); }

std::deque<std::string> take_kept() {
    std::deque<std::string> out;
    // held input stays for the command loop, kept lines too
    if (!held) out.swap(kept);
    return out;
}

}  // namespace io
