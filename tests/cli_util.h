// Runs the built vorn program the way a user does: in a directory of its own,
// with typed lines on standard input, and captures what it prints.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace cli {

// A file put into the run directory before the program starts. A name ending
// in '/' makes a directory instead.
struct file {
    std::string name;
    std::string content;
};

// A temporary directory, removed with everything in it when the last
// result that refers to it goes away.
struct temp_root {
    std::string path;
    temp_root(const temp_root&) = delete;
    temp_root& operator=(const temp_root&) = delete;
    explicit temp_root(std::string p) : path(std::move(p)) {}
    ~temp_root() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// What one run left behind: the standard output, the exit status (128 plus
// the signal number when the program was killed), and the directory it ran
// in, which stays until the result is destroyed.
struct result {
    std::string out;
    int status = -1;
    std::string dir;
    std::shared_ptr<temp_root> root;
};

// The whole content of a file, or an empty text when it cannot be read.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The names in a directory, sorted.
inline std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// Makes the temporary directory of one run, with the run directory inside
// it holding files. The program's input and output live one level up so
// that they never show among the files it writes.
inline bool make_run_dir(const std::vector<file>& files, result* r) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorn_cli_XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return false;
    r->root = std::make_shared<temp_root>(tmpl);
    r->dir = tmpl + "/run";
    std::filesystem::create_directory(r->dir);
    for (const file& f : files) {
        if (!f.name.empty() && f.name.back() == '/')
            std::filesystem::create_directories(r->dir + "/" + f.name);
        else
            write_file(r->dir + "/" + f.name, f.content);
    }
    return true;
}

// Runs VORN_BINARY in a fresh directory holding files, with input as its
// standard input, and waits for it to end. Standard error is left alone so
// that sanitizer reports reach the test log. A run that hangs is killed
// after a generous time limit.
inline result run(const std::string& input, const std::vector<file>& files = {}) {
    result r;
    if (!make_run_dir(files, &r)) return r;
    const std::string tmpl = r.root->path;
    const std::string in_path = tmpl + "/stdin.txt";
    const std::string out_path = tmpl + "/stdout.txt";
    write_file(in_path, input);

    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        const int in = open(in_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || chdir(r.dir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        close(in);
        close(out);
        alarm(600);
        execl(VORN_BINARY, "vorn", static_cast<char*>(nullptr));
        _exit(127);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = read_file(out_path);
    return r;
}

// The first word of a line, as the console takes it.
inline std::string first_word(const std::string& line) {
    const size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return line.substr(b, line.find_first_of(" \t", b) - b);
}

// Runs VORN_BINARY in a fresh directory holding files and types the lines
// one at a time, as a person does: each line is sent only once the program
// has answered the previous one with its prompt, so that no line reaches a
// running search. After the last line the input is closed (the end of input
// ends the program) unless the last line was "quit".
inline result converse(const std::vector<std::string>& lines, const std::vector<file>& files = {}) {
    result r;
    if (!make_run_dir(files, &r)) return r;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return r;
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        if (chdir(r.dir.c_str()) != 0) _exit(126);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        alarm(600);
        execl(VORN_BINARY, "vorn", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    signal(SIGPIPE, SIG_IGN);
    // reads until new output ends with the prompt, or the program ends
    auto read_to_prompt = [&](bool until_end) {
        const std::string prompt = "\nvorn: ";
        const size_t before = r.out.size();
        char buf[4096];
        for (;;) {
            if (!until_end && r.out.size() > before && r.out.size() >= prompt.size() &&
                r.out.compare(r.out.size() - prompt.size(), prompt.size(), prompt) == 0)
                return true;
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 300000) <= 0) return false;
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) return false;
            r.out.append(buf, static_cast<size_t>(n));
        }
    };
    read_to_prompt(false);
    for (const std::string& l : lines) {
        const std::string text = l + "\n";
        if (write(in[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) break;
        if (first_word(l) == "quit") break;
        if (!read_to_prompt(false)) break;
    }
    close(in[1]);
    read_to_prompt(true);
    close(out[0]);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

// The screen with the time column of the search reports blanked out, since
// the time a search takes varies from run to run.
inline std::string mask_times(const std::string& screen) {
    static const std::regex time_column(R"((^|\n)([ 0-9]{3})( {0,6}[0-9]+\.[0-9]{2}| *[0-9]+:[ 0-9][0-9])(?=[ -]))");
    return std::regex_replace(screen, time_column, "$1$2  t.tt");
}

// What the program prints before its first prompt when there is no Vorn.cfg.
inline const std::string BANNER =
    "Vorn version: 0.0380 - Travunel\n"
    "a chess engine for the console and UCI; type help for the commands\n"
    "warning: couldn't open Vorn.cfg\n";
inline const std::string PROMPT = "\nvorn: ";

// One typed line and the program's answer to it.
struct step {
    std::string line;
    std::string reply;
};

// The input of a dialogue: every line with its line end.
inline std::string input_of(const std::vector<step>& steps) {
    std::string in;
    for (const step& s : steps) in += s.line + "\n";
    return in;
}

// The whole screen of a dialogue after the given start-up text: a prompt
// before each answer, and a last prompt that meets the end of input unless
// the dialogue ended with "quit".
inline std::string screen_of(const std::vector<step>& steps, const std::string& banner = BANNER) {
    std::string out = banner;
    for (const step& s : steps) out += PROMPT + s.reply;
    if (steps.empty() || first_word(steps.back().line) != "quit") out += PROMPT;
    return out;
}

}  // namespace cli
