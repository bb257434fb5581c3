// Helpers of the search, driver and poll tests: a pipe that stands in for
// the GUI's side of standard input, a child process that writes into it
// later, the go driver with its standard output captured, and the globals a
// search needs before one of its functions is called directly.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/movegen.h"
#include "io/clock.h"
#include "io/input.h"
#include "search/driver.h"
#include "search/poll.h"
#include "search/classic/search.h"
#include "search/state.h"
#include "test_util.h"
#include "uci/report.h"

namespace searchutil {

// The settings the tests' searches read, and their search context, one of
// each for the test program as the engine object has them for its run; a
// test that changes a setting sets it back.
inline engine_settings test_settings;
inline search_context shared_search;
inline search_context* const ctx = [] {
    shared_search.settings = &test_settings;
    return &shared_search;
}();

// Writes all of text to fd.
inline void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ADD_FAILURE() << "write to the input pipe failed";
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// The program's input comes from a fresh pipe for one scope; the test writes
// into its write end. Afterwards the input is an empty pipe that stays open
// again, as every other test expects (an ended input stops every search), and
// the poll's flags are back at rest.
class input_pipe {
   public:
    input_pipe() {
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        read_end_ = fds[0];
        write_end_ = fds[1];
        io::use_input(read_end_);
    }
    ~input_pipe() {
        io::use_input(quiet_input());
        close_write();
        if (read_end_ >= 0) close(read_end_);
        test_settings.ponder = 0;
        ctx->ponder_stop = 0;
        ctx->quit_requested = 0;
        ctx->pondering = 0;
    }
    input_pipe(const input_pipe&) = delete;
    input_pipe& operator=(const input_pipe&) = delete;

    void send(const std::string& text) { write_all(write_end_, text); }
    // The GUI is gone: end of input once the written lines are read.
    void close_write() {
        if (write_end_ >= 0) close(write_end_);
        write_end_ = -1;
    }
    int write_end() const { return write_end_; }

    // One pipe for the whole test program that nobody ever writes into.
    static int quiet_input() {
        static const int fd = [] {
            int q[2];
            return pipe(q) == 0 ? q[0] : 0;
        }();
        return fd;
    }

   private:
    int read_end_ = -1;
    int write_end_ = -1;
};

// A child process that writes text into a descriptor at given times after
// its start (milliseconds, each step counted from the previous one). The
// single-threaded engine can then be seen waiting for input that has not
// arrived yet. The child is ended when the scope ends.
class delayed_writer {
   public:
    delayed_writer(int fd, const std::vector<std::pair<int, std::string>>& steps) {
        pid_ = fork();
        if (pid_ == 0) {
            for (const auto& [delay_ms, text] : steps) {
                usleep(static_cast<useconds_t>(delay_ms) * 1000);
                size_t done = 0;
                while (done < text.size()) {
                    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                    if (n <= 0) _exit(1);
                    done += static_cast<size_t>(n);
                }
            }
            _exit(0);
        }
        if (pid_ < 0) ADD_FAILURE() << "fork failed";
    }
    ~delayed_writer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    delayed_writer(const delayed_writer&) = delete;
    delayed_writer& operator=(const delayed_writer&) = delete;

   private:
    pid_t pid_ = -1;
};

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// What a go search said to the GUI.
struct go_output {
    std::vector<std::string> lines;  // every line printed
    std::vector<std::string> info;   // the lines of completed depths
    std::string bestmove;            // the word after "bestmove", "" when none came
    int bestmove_lines = 0;
};

// Runs go on pos with the UCI front end and captures what it prints.
inline go_output run_go(position* pos, const std::string& line) {
    uci_reporter uci;
    testing::internal::CaptureStdout();
    go(ctx, pos, line.c_str(), &uci);
    std::fflush(stdout);
    go_output out;
    out.lines = lines_of(testing::internal::GetCapturedStdout());
    for (const std::string& l : out.lines) {
        if (l.rfind("info depth ", 0) == 0 && l.find(" pv ") != std::string::npos) out.info.push_back(l);
        if (l.rfind("bestmove ", 0) == 0) {
            out.bestmove = l.substr(9);
            ++out.bestmove_lines;
        }
    }
    return out;
}

// A field of an info line: the text after "name " up to the next blank.
inline std::string field(const std::string& info, const std::string& name) {
    const std::string key = " " + name + " ";
    const size_t at = info.find(key);
    if (at == std::string::npos) return "";
    const size_t b = at + key.size();
    return info.substr(b, info.find(' ', b) - b);
}

// The score part of an info line: "cp 28", "mate -1".
inline std::string score_of(const std::string& info) {
    const size_t at = info.find(" score ");
    if (at == std::string::npos) return "";
    const size_t b = at + 7;
    const size_t mid = info.find(' ', b);
    return info.substr(b, info.find(' ', mid + 1) - b);
}

// An info line with the two fields that depend on the clock replaced by '*'.
inline std::string masked(const std::string& info) {
    static const std::regex nps(" nps [0-9]+ "), time(" time [0-9]+ ");
    return std::regex_replace(std::regex_replace(info, nps, " nps * "), time, " time * ");
}

// The coordinate text of every legal move of pos.
inline std::vector<std::string> legal_texts(position* pos) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(testutil::move_text(list[i].from, list[i].to, list[i].type));
    return out;
}

// The legal move of pos given as coordinate text ("a1a2", "e7e8q").
inline move_entry move_by_text(position* pos, const std::string& text) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    for (int i = 0; i < n; ++i)
        if (testutil::move_text(list[i].from, list[i].to, list[i].type) == text) return list[i];
    ADD_FAILURE() << "no legal move " << text;
    return move_entry{};
}

// The globals a search function needs when a test calls it directly: the
// root's ply, a running search with a deadline far away, no pondering.
inline void ready_to_search(position* p, int depth) {
    p->ply = 0;
    ctx->depth = depth;
    ctx->exit_search = 0;
    ctx->pondering = 0;
    ctx->poll_countdown = 1024;
    ctx->deadline = now_ms() + 3600000;
}

}  // namespace searchutil
