#include "io/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "io/files.h"

char log_file[250] = "Vorn.log";
int log_wanted = 1;
FILE* log_stream = nullptr;
int log_dialogue = 0;

namespace {

// Opens a log file for writing and locks it for this process; null when it
// cannot be opened (*why says why), and also when another running engine
// holds its lock: the file is then left untouched, not emptied. Only a regular file is a log: a FIFO would hold the start-up
// until something read it.
FILE* open_locked(const char* name, const char** why) {
    *why = nullptr;
    const int fd = io::open_regular(name, O_WRONLY | O_CREAT, why);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "w");
    if (f == nullptr) ::close(fd);
    return f;
}

// True when the file is a regular file and a running process holds its lock.
bool in_use(const char* name) {
    const char* why = nullptr;
    const int fd = io::open_regular(name, O_RDONLY, &why);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// The name of this process's own log beside one in use: "Vorn.log" becomes
// "Vorn-<process id>.log".
void own_name(char* name, size_t room) {
    const std::string base = name;
    const size_t dot = base.rfind('.');
    const size_t slash = base.rfind('/');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = has_ext ? base.substr(0, dot) : base;
    const std::string ext = has_ext ? base.substr(dot) : "";
    std::snprintf(name, room, "%s-%ld%s", stem.c_str(), static_cast<long>(::getpid()), ext.c_str());
}

}  // namespace

void open_log(const log_header& h) {
    if (!log_wanted) return;
    // Engines started side by side in one directory (a tournament manager
    // does this) would each empty the same log: one that finds the log in
    // use by a running engine writes a log of its own instead.
    std::string shared;
    const char* why = nullptr;
    log_stream = log_file[0] != '\0' ? open_locked(log_file, &why) : nullptr;
    if (log_stream == nullptr && log_file[0] != '\0' && in_use(log_file)) {
        shared = log_file;
        own_name(log_file, sizeof log_file);
        log_stream = open_locked(log_file, &why);
    }
    if (log_stream == nullptr) {
        // a file that is there but is no file to write a log into is named;
        // the engine runs on without a log
        if (why == io::NOT_REGULAR) std::printf("warning: couldn't open %s (%s)\n", log_file, why);
        log_wanted = 0;
        return;
    }
    std::fprintf(log_stream, "vorn-travunel\n");
    std::fprintf(log_stream, "version: 0.0370");
    std::fprintf(log_stream, "\nvalues read from file: Vorn.cfg");
    std::fprintf(log_stream, "\nnullmove set to depth: %d", h.null_move);
    if (h.table_or_book_on) {
        std::fprintf(log_stream, "\nhashsize: %d MB", h.table_mb);
        std::fprintf(log_stream, "\nown book: %d [%s]", h.own_book, h.book);
        if (h.book_depth > 0) std::fprintf(log_stream, "\nuse book to depth: %d", h.book_depth);
        else std::fprintf(log_stream, "\nuse book to depth: %d [no limit]", h.book_depth);
    } else {
        // the keys as read, in the words of the original output
        std::fprintf(log_stream, "\nhashsize: %d [not yet implemented]", h.hash_size);
        std::fprintf(log_stream, "\nown book: %d [not yet implemented]", h.own_book);
        std::fprintf(log_stream, "\nuse book to depth: %d [not yet implemented]", h.book_depth);
    }
    std::fprintf(log_stream, "\npiece values: ");
    static const char* const names[5] = {"pawn", "knight", "bishop", "rook", "queen"};
    for (int k = 0; k < 5; ++k) std::fprintf(log_stream, "\nwhite %s: %d", names[k], h.white_values[k]);
    for (int k = 4; k >= 0; --k) std::fprintf(log_stream, "\nblack %s: %d", names[k], h.black_values[k]);
    if (!shared.empty())
        std::fprintf(log_stream, "\nlog file: %s (%s is in use by another engine)", log_file, shared.c_str());
    log_flush();
}

void log_flush() {
    if (log_stream == nullptr) return;
    if (std::fflush(log_stream) != 0 || std::ferror(log_stream)) {
        // a full disk or a vanished file: the log goes off, play goes on
        std::fclose(log_stream);
        log_stream = nullptr;
        log_wanted = 0;
    }
}

void log_console_command(const char* word) {
    if (log_wanted && log_stream != nullptr) std::fprintf(log_stream, "\nvorn: %s", word);
}

void log_received(const std::string& line) {
    if (!log_dialogue || log_stream == nullptr) return;
    // the input's reader thread and the command loop both record lines
    flockfile(log_stream);
    std::fprintf(log_stream, ">>> RECEIVED FROM GUI >>> %s\n", line.c_str());
    funlockfile(log_stream);
    log_flush();
}
