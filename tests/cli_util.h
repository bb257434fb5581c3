// Runs the built vorn program the way a user does: in a directory of its own,
// with typed lines on standard input, and captures what it prints.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
// in '/' makes a directory instead; with fifo set, a FIFO of that name is
// made (content unused), whose open blocks until its other end is opened.
struct file {
    std::string name;
    std::string content;
    bool fifo = false;
};

inline file fifo(const std::string& name) { return {name, "", true}; }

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
        else if (f.fifo)
            mkfifo((r->dir + "/" + f.name).c_str(), 0644);
        else
            write_file(r->dir + "/" + f.name, f.content);
    }
    return true;
}

// Runs VORN_BINARY in a fresh directory holding files, with input as its
// standard input, and waits for it to end. Standard error is left alone so
// that sanitizer reports reach the test log. A run that hangs is killed
// after a generous time limit. An address_space above 0 limits the program's
// address space to that many bytes, as "ulimit -v" does.
inline result run(const std::string& input, const std::vector<file>& files = {}, rlim_t address_space = 0) {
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
        if (address_space > 0) {
            const rlimit limit{address_space, address_space};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        }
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

// One line a person types, and when. With an empty cue the line is typed
// once the program has answered the line before with its prompt; otherwise
// as soon as the output since the line before contains the cue, so that the
// line reaches a running search (the way "stop" ends an analysis).
struct typed {
    std::string line;
    std::string cue;
};

// Runs VORN_BINARY in a fresh directory holding files and types the lines
// one at a time, each when its cue has appeared. A line that waits for a
// cue gives up (and with it the rest of the dialogue) when the program
// stands at its prompt without having shown the cue. After the last line
// the program's answer is awaited and the input is closed (the end of input
// ends the program), unless the last line was a "quit" typed at the prompt.
inline result converse_cued(const std::vector<typed>& lines, const std::vector<file>& files = {}) {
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
    const std::string prompt = "\nvorn: ";
    // reads until the output after position from holds the cue or, for an
    // empty cue, ends with the prompt; with until_end, until the program ends
    auto wait_for = [&](size_t from, const std::string& cue, bool until_end) {
        char buf[4096];
        for (;;) {
            if (!until_end) {
                const bool at_prompt = r.out.size() > from && r.out.size() >= prompt.size() &&
                                       r.out.compare(r.out.size() - prompt.size(), prompt.size(), prompt) == 0;
                if (cue.empty() ? at_prompt : r.out.find(cue, from) != std::string::npos) return true;
                if (at_prompt) return false;
            }
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 300000) <= 0) return false;
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) return false;
            r.out.append(buf, static_cast<size_t>(n));
        }
    };
    size_t typed_at = 0;
    bool ended = !wait_for(0, "", false);
    for (const typed& t : lines) {
        if (ended || !wait_for(typed_at, t.cue, false)) {
            ended = true;
            break;
        }
        const std::string text = t.line + "\n";
        typed_at = r.out.size();
        if (write(in[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ended = true;
        if (t.cue.empty() && first_word(t.line) == "quit") ended = true;
        if (ended) break;
    }
    if (!ended && !lines.empty()) wait_for(typed_at, "", false);
    close(in[1]);
    wait_for(0, "", true);
    close(out[0]);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

// Runs VORN_BINARY in a fresh directory holding files and types the lines
// one at a time, as a person does: each line is sent only once the program
// has answered the previous one with its prompt, so that no line reaches a
// running search. After the last line the input is closed (the end of input
// ends the program) unless the last line was "quit".
inline result converse(const std::vector<std::string>& lines, const std::vector<file>& files = {}) {
    std::vector<typed> at_prompt;
    for (const std::string& l : lines) at_prompt.push_back({l, ""});
    return converse_cued(at_prompt, files);
}

// The screen without the status lines a longer search writes while it
// thinks: each begins with '>' and ends with a carriage return, and sits
// between the report lines.
inline std::string drop_progress(const std::string& screen) {
    static const std::regex status_line(">[^\r\n]*\r");
    return std::regex_replace(screen, status_line, "");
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

// The lines a person types, from the steps of a dialogue.
inline std::vector<std::string> typed_lines(const std::vector<step>& steps) {
    std::vector<std::string> lines;
    for (const step& s : steps) lines.push_back(s.line);
    return lines;
}

// The board display: the eight ranks as piece characters, rank 8 first,
// then the move line, the castling letters and the en-passant text ("- "
// when there is no square).
inline std::string diagram(const std::vector<std::string>& ranks, const std::string& move_line,
                           const std::string& castling, const std::string& ep) {
    std::string s;
    for (int i = 0; i < 8; ++i) {
        s += "\n " + std::to_string(8 - i) + "  ";
        for (char c : ranks[i]) s += std::string(" ") + c + " ";
    }
    s += "\n\n     A  B  C  D  E  F  G  H\n";
    s += "\n" + move_line + "\n";
    s += "castling: " + castling + ", ep-file: " + ep + "\n";
    return s;
}

// The engine's answer to a typed move: the report header, the report lines
// (their time column masked), the move and the board after it.
inline std::string reply(const std::string& report, const std::string& move, const std::string& board) {
    return "\n D.   Time    Score  Best line\n" + report + "\nVorn moves: " + move + "\n" + board;
}

}  // namespace cli
