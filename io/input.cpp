#include "io/input.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "io/log.h"
#include "io/words.h"

namespace io {

namespace {

int input_fd = 0;
// Bytes read but not yet handed out as a line.
std::string pending;
// Lines the search read and left for the command loop.
std::deque<std::string> kept;
// The descriptor reported the end of input or a failure.
bool ended = false;
// The search's polls get nothing (hold_input); read by the reader thread.
std::atomic<bool> held{false};
// A stop or quit waits in the signals (stop_raised).
std::atomic<bool> stop_flag{false};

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

// The lines a search acts on or keeps, and the answers it gives at once;
// shared by the reader thread and the reading at the search's polls.
struct search_input {
    search_signals signals;
    bool go_kept = false;  // a "go" was kept: every later line is its business
};

// Acts on one line for a running search; false when the line is kept for
// the command loop. Once a "go" has been kept, every later line belongs to
// the search that go will start, and is kept too, so that each go gets its
// own "stop".
bool act_on(search_input* in, const std::string& line) {
    if (in->go_kept) return false;
    const std::vector<std::string> words = words_of(line);
    const std::string word = words.empty() ? "" : words[0];
    search_signals& sig = in->signals;
    if (word == "stop" || word == "top") {
        sig.stop = true;
        stop_flag.store(true, std::memory_order_relaxed);
        return true;
    }
    if (word == "quit") {
        sig.quit = true;
        stop_flag.store(true, std::memory_order_relaxed);
        return true;
    }
    if (word == "ponderhit") {
        // a ponder hit after a stop finds no search pondering any more
        if (!sig.stop && !sig.quit) sig.ponderhit = true;
        return true;
    }
    if (word == "isready") {
        // a GUI waits for the answer before it sends anything else
        std::printf("readyok\n");
        std::fflush(stdout);
        return true;
    }
    if (word == "go") in->go_kept = true;
    return false;
}

// The reading of the input in a thread of its own (start_reader). Made once
// and never freed: the thread may still be blocked in a read when the
// program ends.
struct reader_state {
    std::mutex lock;
    std::condition_variable changed;  // a line came, a signal was set, the input ended
    // lines for the command loop, each with whether the log has it already
    std::deque<std::pair<std::string, bool>> lines;
    bool ended = false;  // the input has ended
    bool live = false;   // a search acts on the lines as they come
    search_input search;
};
reader_state* reader = nullptr;

void reader_loop(reader_state* r) {
    std::string line;
    for (;;) {
        bool got = take_line(&line);
        if (!got && !ended) {
            fill(true);
            continue;
        }
        std::lock_guard<std::mutex> guard(r->lock);
        if (!got) {
            r->ended = true;
            r->search.signals.ended = true;
            r->changed.notify_all();
            return;
        }
        if (r->live && !held) {
            log_received(line);
            if (!act_on(&r->search, line)) r->lines.emplace_back(line, true);
        } else {
            r->lines.emplace_back(line, false);
        }
        r->changed.notify_all();
        // "quit" ends the program, in or out of a search: nothing after it
        // is read, so that no read is under way while the program ends
        const std::vector<std::string> words = words_of(line);
        if (!words.empty() && words[0] == "quit") return;
    }
}

// Without the reader: the search reads the input at its polls.
search_input polled;

}  // namespace

void start_reader() {
    if (reader != nullptr) return;
    reader = new reader_state;
    for (std::string& k : kept) reader->lines.emplace_back(std::move(k), true);
    kept.clear();
    std::thread(reader_loop, reader).detach();
}

search_signals take_signals() {
    search_signals out;
    if (held) return out;
    if (reader == nullptr) {
        // Every complete line that arrived is acted on, in order: first the
        // lines kept before, which came after the command that started this
        // search, then new ones.
        polled.go_kept = false;
        std::deque<std::string> before;
        before.swap(kept);
        for (const std::string& line : before)
            if (!act_on(&polled, line)) kept.push_back(line);
        std::string line;
        while (poll_line(&line)) {
            log_received(line);
            if (!act_on(&polled, line)) kept.push_back(line);
        }
        out = polled.signals;
        polled.signals = search_signals{};
        stop_flag.store(false, std::memory_order_relaxed);
        out.ended = input_ended();
        return out;
    }
    std::lock_guard<std::mutex> guard(reader->lock);
    if (!reader->live) {
        // the lines that came after the command that started this search
        reader->live = true;
        reader->search.go_kept = false;
        std::deque<std::pair<std::string, bool>> waiting;
        waiting.swap(reader->lines);
        for (auto& [line, logged] : waiting) {
            if (!logged) log_received(line);
            if (!act_on(&reader->search, line)) reader->lines.emplace_back(std::move(line), true);
        }
    }
    out = reader->search.signals;
    const bool ended_now = reader->ended;
    reader->search.signals = search_signals{};
    stop_flag.store(false, std::memory_order_relaxed);
    out.ended = ended_now;
    return out;
}

void search_over() {
    if (reader == nullptr) return;
    std::lock_guard<std::mutex> guard(reader->lock);
    reader->live = false;
    reader->search.signals = search_signals{};
    stop_flag.store(false, std::memory_order_relaxed);
}

void wait_for_signal() {
    if (reader == nullptr) {
        if (pending.find('\n') == std::string::npos) {
            std::fflush(stdout);
            fill(true);
        }
        return;
    }
    std::fflush(stdout);
    std::unique_lock<std::mutex> guard(reader->lock);
    reader->changed.wait(guard, [] {
        const search_signals& s = reader->search.signals;
        return s.stop || s.quit || s.ponderhit || reader->ended;
    });
}

const std::atomic<bool>& stop_raised() { return stop_flag; }

void use_input(int fd) {
    input_fd = fd;
    pending.clear();
    kept.clear();
    ended = false;
}

// What the program wrote goes out before it waits: a prompt has no line end.
static void flush_output() { std::fflush(stdout); }

bool next_line(std::string* line) {
    if (reader != nullptr) {
        std::fflush(stdout);
        std::unique_lock<std::mutex> guard(reader->lock);
        reader->changed.wait(guard, [] { return !reader->lines.empty() || reader->ended; });
        if (reader->lines.empty()) return false;
        *line = std::move(reader->lines.front().first);
        reader->lines.pop_front();
        return true;
    }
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
