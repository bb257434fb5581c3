// What the fuzz harnesses share: a scratch directory to run in, input fed
// through a pipe, standard output sent nowhere, and a loud stop when a check
// fails.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "io/input.h"
#include "io/log.h"
#include "position/data.h"

// The two entry points libFuzzer calls; each harness defines both.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// The undo stack of the harnesses' positions.
inline undo_record shared_record[STACK_SIZE];

// Stops the run with a message; libFuzzer keeps the input that did it.
[[noreturn]] inline void fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "\nfuzz check failed: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// The input with every line passed through `change` (the line without its
// line end in, its replacement out); the line ends stay as they are.
template <typename Change>
inline std::string map_lines(const std::string& input, Change change) {
    std::string out;
    size_t at = 0;
    while (at <= input.size()) {
        size_t end = input.find('\n', at);
        const bool last = end == std::string::npos;
        if (last) end = input.size();
        out += change(input.substr(at, end - at));
        if (last) break;
        out += '\n';
        at = end + 1;
    }
    return out;
}

// The input with every "bench" line (its first word, after blanks and tabs)
// run at depth 2: the benchmark has no poll and would search its whole
// signature for each input, while depth 2 still takes every path of the
// command. Other lines stay as they are.
inline std::string with_small_bench(const std::string& input) {
    return map_lines(input, [](const std::string& line) {
        const size_t b = line.find_first_not_of(" \t");
        const bool bench = b != std::string::npos && line.compare(b, 5, "bench") == 0 &&
                           (b + 5 == line.size() || line[b + 5] == ' ' || line[b + 5] == '\t' || line[b + 5] == '\r' ||
                            line[b + 5] == '\0');
        return bench ? std::string("bench 2") : line;
    });
}

inline void check(bool ok, const char* what, const std::string& detail = "") {
    if (!ok) fail(what, detail);
}

namespace detail {

inline std::string absolute(const std::string& dir, const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return dir + "/" + path;
}

inline bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace detail

// Moves the process into a fresh scratch directory, so that the files the
// engine writes (its log, the suite report, the configuration we feed it)
// land there and never in the tree the harness was started from.
//
// libFuzzer opens its corpus folders and writes crash files after this, by
// the paths on the command line; those paths are made absolute first (and a
// crash file goes to the starting folder when no prefix is given), so the
// harness takes relative paths like any other program.
inline std::string enter_scratch_dir(int* argc, char*** argv) {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) fail("getcwd");
    const std::string start = here;

    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    bool has_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        if (i > 0 && a[0] != '-') {
            a = detail::absolute(start, a);
        } else {
            for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-seed_inputs=",
                                     "-merge_control_file=", "-features_dir=", "-mutation_graph_file="}) {
                if (!detail::starts_with(a, flag)) continue;
                const size_t n = std::strlen(flag);
                a = a.substr(0, n) + detail::absolute(start, a.substr(n));
                // a prefix ending in '/' names a folder and must keep it
                if (std::strcmp(flag, "-artifact_prefix=") == 0) has_prefix = true;
            }
        }
        args.push_back(a);
    }
    if (!has_prefix) args.push_back("-artifact_prefix=" + start + "/");
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vorn-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp", pattern);
    if (chdir(pattern.c_str()) != 0) fail("chdir", pattern);
    // removed with what the engine wrote when the fuzzer ends in order
    static std::string scratch = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    });
    return pattern;
}

// Writes a whole file in the current folder.
inline void write_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (f == nullptr) fail("cannot write", name);
    if (size > 0 && std::fwrite(data, 1, size, f) != size) fail("short write", name);
    if (std::fclose(f) != 0) fail("close", name);
}

// Standard output goes to /dev/null while an engine loop runs, and comes back
// afterwards (libFuzzer itself reports on standard error).
class quiet_stdout {
public:
    quiet_stdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (saved_ < 0 || null_fd < 0 || dup2(null_fd, 1) < 0) fail("redirecting stdout");
        close(null_fd);
    }
    ~quiet_stdout() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }
    quiet_stdout(const quiet_stdout&) = delete;
    quiet_stdout& operator=(const quiet_stdout&) = delete;

private:
    int saved_ = -1;
};

// A pipe holding the whole input, its write end already closed, so that the
// reader sees the input and then its end. Returns the read end, or -1 when the
// input does not fit into a pipe (the caller skips such an input).
inline int pipe_with(const uint8_t* data, size_t size) {
    int fds[2];
    if (pipe(fds) != 0) fail("pipe");
    // the default 64 KiB are grown when the input needs more
    if (size >= 65536 && fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(size + 1)) < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fds[1], data + done, size - done);
        if (n <= 0) fail("writing the pipe");
        done += static_cast<size_t>(n);
    }
    close(fds[1]);
    return fds[0];
}

// Runs one program session on input, as the engine runs from start-up: the
// log of the last run closed, the same keys drawn, the settings, values and
// the engine's console position set up again; then loop (the console or the UCI
// loop) reads the input from a pipe with standard output silenced.
template <class Loop>
inline void run_session(const uint8_t* data, size_t size, engine& e, Loop loop) {
    const int fd = pipe_with(data, size);
    if (fd < 0) return;
    {
        quiet_stdout quiet;
        if (log_stream != nullptr) std::fclose(log_stream);
        log_stream = nullptr;
        std::srand(1);
        start_up(e);
        io::use_input(fd);
        loop();
    }
    close(fd);
}

}  // namespace fuzz
