// Drives the built vorn program the way a chess GUI does: started in a
// directory of its own, talked to through two pipes one line at a time, each
// reply awaited up to a time limit so that a lost answer fails the test
// instead of stalling it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "cli_util.h"

namespace uci {

// How long a reply may take before it counts as lost: far beyond any answer
// that comes at once or after a short search, so that the sanitizer build
// on a busy machine still passes.
inline constexpr int REPLY_MS = 60000;

inline int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Lines that a reply ends with.
using line_test = std::function<bool(const std::string&)>;

inline line_test is_line(const std::string& text) {
    return [text](const std::string& l) { return l == text; };
}

inline line_test starts(const std::string& prefix) {
    return [prefix](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; };
}

// One running program with its input and output pipes. Everything it prints
// is kept; the reads hand it out reply by reply.
class process {
public:
    // Starts program with its arguments in a fresh run directory holding
    // files (see cli::make_run_dir). Standard error is left alone so that
    // sanitizer reports reach the test log.
    explicit process(const std::vector<cli::file>& files = {}, const std::vector<std::string>& argv = {VORN_BINARY}) {
        if (!cli::make_run_dir(files, &run_)) return;
        start(argv);
    }

    ~process() {
        if (pid_ > 0) {
            close_input();
            wait_exit(5000);
        }
        if (from_ >= 0) close(from_);
    }

    process(const process&) = delete;
    process& operator=(const process&) = delete;

    bool started() const { return started_; }
    // Started and not yet seen to end.
    bool running() const { return pid_ > 0; }
    const std::string& dir() const { return run_.dir; }
    // The temporary directory around the run directory, removed with it.
    const std::string& root() const { return run_.root->path; }
    std::string log() const { return cli::read_file(run_.dir + "/Vorn.log"); }
    // Everything the program printed so far.
    const std::string& output() const { return out_; }

    // Sends one line (a line end is added). False when the program is gone.
    bool send(const std::string& line) {
        if (to_ < 0) return false;
        const std::string text = line + "\n";
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(to_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads until a whole line that `ends` accepts has arrived. *reply gets
    // everything after the previous reply up to that line, its line end
    // included. False when the program ends or the time runs out first;
    // *reply then holds what did arrive.
    bool read_until(const line_test& ends, std::string* reply, int timeout_ms = REPLY_MS) {
        const int64_t deadline = now_ms() + timeout_ms;
        size_t scanned = taken_;
        for (;;) {
            for (size_t eol; (eol = out_.find('\n', scanned)) != std::string::npos; scanned = eol + 1) {
                if (!ends(out_.substr(scanned, eol - scanned))) continue;
                *reply = out_.substr(taken_, eol + 1 - taken_);
                taken_ = eol + 1;
                return true;
            }
            if (!fill(deadline)) {
                *reply = out_.substr(taken_);
                return false;
            }
        }
    }

    // The reply up to the line `text`; what arrived when it does not come.
    std::string reply_to(const std::string& text, int timeout_ms = REPLY_MS) {
        std::string r;
        if (!read_until(is_line(text), &r, timeout_ms)) r += "[no line \"" + text + "\"]";
        return r;
    }

    // The reply up to the bestmove line.
    std::string answer(int timeout_ms = REPLY_MS) {
        std::string r;
        if (!read_until(starts("bestmove"), &r, timeout_ms)) r += "[no bestmove]";
        return r;
    }

    // Sends "isready" and returns the replies to everything sent before it,
    // with the closing "readyok" line.
    std::string sync(int timeout_ms = REPLY_MS) {
        send("isready");
        return reply_to("readyok", timeout_ms);
    }

    // True when for ms milliseconds no line that `unwanted` accepts arrives;
    // what arrived meanwhile stays for the next read.
    bool quiet(const line_test& unwanted, int ms) {
        const int64_t deadline = now_ms() + ms;
        for (;;) {
            size_t b = taken_;
            for (size_t eol; (eol = out_.find('\n', b)) != std::string::npos; b = eol + 1)
                if (unwanted(out_.substr(b, eol - b))) return false;
            if (!fill(deadline)) return true;
        }
    }

    // Closes the program's standard input: the end of input.
    void close_input() {
        if (to_ >= 0) close(to_);
        to_ = -1;
    }

    // Stops reading the program's output, as a GUI that crashed does: its
    // next write finds the pipe closed.
    void close_output() {
        if (from_ >= 0) close(from_);
        from_ = -1;
        eof_ = true;
    }

    // Waits up to timeout_ms for the program to end and returns its exit
    // status (128 plus the signal number when a signal ended it), or -1 when
    // it was still running; it is killed then. What it printed up to its end
    // is read into output().
    int wait_exit(int timeout_ms) {
        if (pid_ <= 0) return status_;
        const int64_t deadline = now_ms() + timeout_ms;
        int wstatus = 0;
        for (;;) {
            const pid_t r = waitpid(pid_, &wstatus, WNOHANG);
            if (r == pid_) break;
            if (r < 0 && errno != EINTR) return -1;
            if (now_ms() >= deadline) {
                kill(pid_, SIGKILL);
                while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
                }
                pid_ = -1;
                status_ = -1;
                return -1;
            }
            // keep the pipe drained so that a program writing its last lines
            // never blocks on a full pipe
            if (!fill(now_ms() + 10)) usleep(2000);
        }
        pid_ = -1;
        status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        while (fill(now_ms() + 1000)) {
        }
        return status_;
    }

private:
    void start(const std::vector<std::string>& argv) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        // a write to a program that has ended must fail, not end the tests
        signal(SIGPIPE, SIG_IGN);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t pid = fork();
        if (pid < 0) {
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            return;
        }
        if (pid == 0) {
            if (chdir(run_.dir.c_str()) != 0) _exit(126);
            dup2(in[0], 0);
            dup2(out[1], 1);
            // a hung program ends even if the test program dies
            alarm(600);
            execv(args[0], args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        pid_ = pid;
        to_ = in[1];
        from_ = out[0];
        started_ = true;
    }

    // Reads what the program printed, waiting until the deadline at most.
    // False at the end of its output or when nothing came in time.
    bool fill(int64_t deadline) {
        if (from_ < 0 || eof_) return false;
        for (;;) {
            const int64_t left = deadline - now_ms();
            pollfd p{from_, POLLIN, 0};
            const int r = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            char buf[4096];
            const ssize_t n = read(from_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                eof_ = true;
                return false;
            }
            out_.append(buf, static_cast<size_t>(n));
            return true;
        }
    }

    cli::result run_;
    bool started_ = false;
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    bool eof_ = false;
    int status_ = -1;
    std::string out_;
    size_t taken_ = 0;
};

// The text from the first byte the program prints through "uciok" when it
// is started without a Vorn.cfg and sent "uci".
inline const std::string STARTUP = cli::BANNER + cli::PROMPT +
                                   "\nVORN-Travunel"
                                   "\nby Delvo Skarrit"
                                   "\nhave fun\n"
                                   "id name Vorn 0.0380\n"
                                   "id author Delvo Skarrit\n"
                                   "option name useInternalOpeningBook type check default false\n"
                                   "option name Ponder type check default true\n"
                                   "option name Quiescent Search type check default true\n"
                                   "option name Logging type check default true\n"
                                   "option name NullMove Reduction type spin default 2 min 0 max 4\n"
                                   "option name Research Value type spin default 50 min 0 max 150\n"
                                   "option name UCI_Chess960 type check default false\n"
                                   "option name Hash type spin default 0 min 0 max 4096\n"
                                   "option name Clear Hash type button\n"
                                   "option name OwnBook type check default false\n"
                                   "option name BookFile type string default <empty>\n"
                                   "option name MultiPV type spin default 1 min 1 max 64\n"
                                   "option name UCI_LimitStrength type check default false\n"
                                   "option name UCI_Elo type spin default 1800 min 1000 max 2200\n"
                                   "option name Threads type spin default 1 min 1 max 1024\n"
                                   "option name Move Overhead type spin default 0 min 0 max 5000\n"
                                   "option name Search type combo default Classic var Classic var Modern\n"
                                   "option name SyzygyPath type string default <empty>\n"
                                   "option name SyzygyProbeDepth type spin default 1 min 1 max 64\n"
                                   "option name Syzygy50MoveRule type check default true\n"
                                   "option name UCI_ShowWDL type check default false\n"
                                   "option name Evaluation type combo default Network var Network var Hand-made\n"
                                   "option name EvalFile type string default <built-in>\n"
                                   "uciok\n";

// A vorn program switched to UCI mode: started, sent "uci", and read up to
// its "uciok". *startup, when given, gets the text up to there.
struct engine : process {
    explicit engine(const std::vector<cli::file>& files = {}, std::string* startup = nullptr) : process(files) {
        std::string text;
        if (started() && send("uci")) text = reply_to("uciok");
        if (startup != nullptr) *startup = text;
    }

    // A dialogue that is over closes the input, and the end of input ends
    // the program normally: a crash, a hang or a sanitizer report shows in
    // the exit status.
    ~engine() {
        if (!running()) return;
        close_input();
        const int status = wait_exit(REPLY_MS);
        if (status != 0) ADD_FAILURE() << "vorn ended with exit status " << status;
    }

    engine(const engine&) = delete;
    engine& operator=(const engine&) = delete;
};

// The lines of a text that start with prefix.
inline std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t b = 0;
    while (b < text.size()) {
        size_t e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        if (text.compare(b, prefix.size(), prefix) == 0 && e - b >= prefix.size()) lines.push_back(text.substr(b, e - b));
        b = e + 1;
    }
    return lines;
}

// The search lines with the figures that vary from run to run masked: the
// nodes per second and the milliseconds.
inline std::string mask_speed(const std::string& text) {
    static const std::regex nps(R"( nps [0-9]+ )"), time(R"( time [0-9]+ )");
    return std::regex_replace(std::regex_replace(text, nps, " nps N "), time, " time T ");
}

}  // namespace uci
