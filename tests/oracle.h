// Helpers for checking the move generator against a reference engine: a
// long-lived Stockfish process driven over two pipes, FEN text for it (with
// Shredder-FEN castling letters in Chess960 mode) and UCI move text.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "position/data.h"
#include "text/output.h"

// One running reference engine and what has been read from it but not yet
// handed out as a line.
struct oracle {
    pid_t pid = -1;
    int to_engine = -1;    // write end: the engine's standard input
    int from_engine = -1;  // read end: the engine's standard output
    std::string pending;
    bool chess960 = false;
    void (*old_sigpipe)(int) = SIG_DFL;
};

// A move's text and the number of leaves below it.
using split_entry = std::pair<std::string, uint64_t>;

// How long one answer of the reference engine may take before it counts as hung.
inline constexpr int ORACLE_TIMEOUT_MS = 120000;

// True in the build with AddressSanitizer and UndefinedBehaviorSanitizer,
// which runs many times slower: the tests then count less deeply.
inline bool under_sanitizers() {
    const char* v = std::getenv("VORN_SANITIZED");
    return v != nullptr && *v != '\0' && std::string(v) != "0";
}

// Finds the Stockfish binary: the Debian location first, then every PATH entry.
inline std::string stockfish_path() {
    if (access("/usr/games/stockfish", X_OK) == 0) return "/usr/games/stockfish";
    const char* path = std::getenv("PATH");
    if (path == nullptr) return "";
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/stockfish";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return "";
}

// Sends one line (a line end is added). False when the engine has gone.
inline bool oracle_send(oracle* o, const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(o->to_engine, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads the next line without its line end. False on end of output, a read
// error or no complete line within the timeout.
inline bool oracle_read_line(oracle* o, std::string* line) {
    for (;;) {
        const size_t eol = o->pending.find('\n');
        if (eol != std::string::npos) {
            *line = o->pending.substr(0, eol);
            o->pending.erase(0, eol + 1);
            if (!line->empty() && line->back() == '\r') line->pop_back();
            return true;
        }
        pollfd pfd{o->from_engine, POLLIN, 0};
        const int ready = poll(&pfd, 1, ORACLE_TIMEOUT_MS);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buf[4096];
        const ssize_t n = read(o->from_engine, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        o->pending.append(buf, static_cast<size_t>(n));
    }
}

// Reads lines until one equals `wanted`. False if the engine stops first.
inline bool oracle_wait_for(oracle* o, const std::string& wanted) {
    std::string line;
    while (oracle_read_line(o, &line))
        if (line == wanted) return true;
    return false;
}

// Ends the engine: "quit", then a kill of its process if it has not exited
// within two seconds.
inline void oracle_stop(oracle* o) {
    if (o->pid > 0) {
        oracle_send(o, "quit");
        close(o->to_engine);
        int status = 0;
        bool exited = false;
        for (int i = 0; i < 200 && !exited; ++i) {
            if (waitpid(o->pid, &status, WNOHANG) == o->pid) exited = true;
            else usleep(10000);
        }
        if (!exited) {
            kill(o->pid, SIGKILL);
            waitpid(o->pid, &status, 0);
        }
        close(o->from_engine);
        signal(SIGPIPE, o->old_sigpipe);
    }
    *o = oracle{};
}

// Starts the engine at `path` and waits for its "uciok". False when it cannot
// be started or does not answer; nothing is left running then.
inline bool oracle_start(oracle* o, const std::string& path) {
    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0) return false;
    if (pipe(out_pipe) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return false;
    }
    // a write to an engine that died must fail, not end the test program
    o->old_sigpipe = signal(SIGPIPE, SIG_IGN);
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
        signal(SIGPIPE, o->old_sigpipe);
        return false;
    }
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    fcntl(in_pipe[1], F_SETFD, FD_CLOEXEC);
    fcntl(out_pipe[0], F_SETFD, FD_CLOEXEC);
    o->pid = pid;
    o->to_engine = in_pipe[1];
    o->from_engine = out_pipe[0];
    o->chess960 = false;
    if (!oracle_send(o, "uci") || !oracle_wait_for(o, "uciok")) {
        oracle_stop(o);
        return false;
    }
    return true;
}

// Switches the engine's Chess960 castling rules on or off when needed.
inline bool oracle_set_chess960(oracle* o, bool on) {
    if (o->chess960 == on) return true;
    o->chess960 = on;
    return oracle_send(o, std::string("setoption name UCI_Chess960 value ") + (on ? "true" : "false")) &&
           oracle_send(o, "isready") && oracle_wait_for(o, "readyok");
}

// The "position" command for a FEN followed by moves.
inline std::string oracle_position_command(const std::string& fen, const std::vector<std::string>& moves) {
    std::string cmd = "position fen " + fen;
    if (!moves.empty()) {
        cmd += " moves";
        for (const std::string& m : moves) cmd += " " + m;
    }
    return cmd;
}

// True for a divide line of the engine ("e2e4: 20", "a7a8q: 3").
inline bool parse_split_line(const std::string& line, split_entry* out) {
    const size_t colon = line.find(": ");
    if (colon != 4 && colon != 5) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = line[i];
        const bool ok = (i % 2 == 0 && i < 4) ? (c >= 'a' && c <= 'h')
                        : (i < 4)            ? (c >= '1' && c <= '8')
                                             : (c == 'q' || c == 'r' || c == 'b' || c == 'n');
        if (!ok) return false;
    }
    const std::string digits = line.substr(colon + 2);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = {line.substr(0, colon), std::stoull(digits)};
    return true;
}

// Runs "go perft depth" on the FEN plus moves: the per-move split in the
// engine's order and the total. False when the engine fails to answer.
inline bool oracle_perft(oracle* o, const std::string& fen, const std::vector<std::string>& moves, int depth,
                         std::vector<split_entry>* split, uint64_t* total) {
    split->clear();
    if (!oracle_send(o, oracle_position_command(fen, moves)) ||
        !oracle_send(o, "go perft " + std::to_string(depth)))
        return false;
    const std::string done = "Nodes searched: ";
    std::string line;
    while (oracle_read_line(o, &line)) {
        split_entry e;
        if (line.compare(0, done.size(), done) == 0) {
            *total = std::stoull(line.substr(done.size()));
            return true;
        }
        if (parse_split_line(line, &e)) split->push_back(e);
    }
    return false;
}

// The engine's own FEN of the FEN plus moves (its "d" command).
inline bool oracle_fen(oracle* o, const std::string& fen, const std::vector<std::string>& moves,
                       std::string* out) {
    if (!oracle_send(o, oracle_position_command(fen, moves)) || !oracle_send(o, "d")) return false;
    const std::string tag = "Fen: ";
    bool found = false;
    std::string line;
    while (oracle_read_line(o, &line)) {
        if (line.compare(0, tag.size(), tag) == 0) {
            *out = line.substr(tag.size());
            found = true;
        }
        if (line.compare(0, 9, "Checkers:") == 0) return found;
    }
    return false;
}

// The castling rights of a record as FEN letters: KQkq in standard chess, the
// files of the castling rooks (Shredder-FEN, king side first) in Chess960. A
// right is written only when the flags allow it and king and rook stand where
// it needs them.
inline std::string castling_text(const position* p, bool chess960) {
    std::string s;
    const int* b = p->board;
    struct side_rights {
        int king_moved, short_moved, long_moved, king, short_rook, long_rook, rook, first, std_king;
        char base;
    };
    const side_rights sides[2] = {
        {p->w_no_castling, p->w_short_rook_moved, p->w_long_rook_moved, p->w_king, p->castle_rooks[1], p->castle_rooks[0], 4, 91, 95, 'A'},
        {p->b_no_castling, p->b_short_rook_moved, p->b_long_rook_moved, p->b_king, p->castle_rooks[3], p->castle_rooks[2], -4, 21, 25, 'a'},
    };
    for (const side_rights& r : sides) {
        if (r.king_moved != 0) continue;
        const bool king_home = chess960 ? (r.king >= r.first && r.king <= r.first + 7) : r.king == r.std_king;
        if (!king_home) continue;
        const int short_sq = chess960 ? r.short_rook : r.first + 7;
        const int long_sq = chess960 ? r.long_rook : r.first;
        const bool can_short = r.short_moved == 0 && short_sq > r.king && short_sq <= r.first + 7 && b[short_sq] == r.rook;
        const bool can_long = r.long_moved == 0 && long_sq < r.king && long_sq >= r.first && b[long_sq] == r.rook;
        const char up = r.base == 'A' ? 'K' : 'k', up_long = r.base == 'A' ? 'Q' : 'q';
        if (can_short) s += chess960 ? static_cast<char>(r.base + file_of(short_sq) - 1) : up;
        if (can_long) s += chess960 ? static_cast<char>(r.base + file_of(long_sq) - 1) : up_long;
    }
    return s.empty() ? "-" : s;
}

// The piece placement field of a FEN.
inline std::string placement_text(const position* p) {
    static const char letters[] = "kqrbnp.PNBRQK";
    std::string s;
    for (int rank = 8; rank >= 1; --rank) {
        int empty = 0;
        for (int file = 1; file <= 8; ++file) {
            const int code = p->board[sq_of(file, rank)];
            if (code == 0) {
                ++empty;
                continue;
            }
            if (empty > 0) s += static_cast<char>('0' + empty);
            empty = 0;
            s += letters[code + 6];
        }
        if (empty > 0) s += static_cast<char>('0' + empty);
        if (rank > 1) s += '/';
    }
    return s;
}

// A complete six-field FEN of a record, with castling as castling_text.
inline std::string oracle_fen_of(const position* p, bool chess960) {
    std::string s = placement_text(p);
    s += p->color == WHITE ? " w " : " b ";
    s += castling_text(p, chess960);
    s += ' ';
    const int ep = p->ep_square;
    s += ((ep >= 41 && ep <= 48) || (ep >= 71 && ep <= 78)) ? square_text(ep) : "-";
    s += ' ' + std::to_string(p->fifty) + ' ' + std::to_string((p->halfmove_nr + 1) / 2);
    return s;
}

// The per-move split of this engine, in generation order: each legal move
// with the number of leaves depth - 1 plies below it.
inline std::vector<split_entry> engine_split(position* p, int depth) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(p, list);
    std::vector<split_entry> split;
    for (int i = 0; i < n; ++i) {
        domove(list[i], p);
        split.emplace_back(move_text(list[i]), depth > 1 ? perft_leaves(p, depth - 1) : 1);
        undomove(p);
    }
    return split;
}
