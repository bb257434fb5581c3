#include "io/log.h"

char log_file[250] = "Vorn.log";
int log_wanted = 1;
FILE* log_stream = nullptr;
int log_dialogue = 0;

void open_log(const log_header& h) {
    if (!log_wanted) return;
    log_stream = log_file[0] != '\0' ? std::fopen(log_file, "w") : nullptr;
    if (log_stream == nullptr) {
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
        std::fprintf(log_stream, "\nhashsize: %d [not yet implemented]", h.hash_size);
        std::fprintf(log_stream, "\nown book: %d [not yet implemented]", h.own_book);
        std::fprintf(log_stream, "\nuse book to depth: %d [not yet implemented]", h.book_depth);
    }
    std::fprintf(log_stream, "\npiece values: ");
    static const char* const names[5] = {"pawn", "knight", "bishop", "rook", "queen"};
    for (int k = 0; k < 5; ++k) std::fprintf(log_stream, "\nwhite %s: %d", names[k], h.white_values[k]);
    for (int k = 4; k >= 0; --k) std::fprintf(log_stream, "\nblack %s: %d", names[k], h.black_values[k]);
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
