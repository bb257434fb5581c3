#include "io/log.h"

#include "console/config.h"
#include "eval/tables.h"
#include "search/state.h"

char log_file[250] = "Vorn.log";
int log_wanted = 1;
FILE* log_stream = nullptr;
int log_dialogue = 0;

void open_log() {
    if (!log_wanted) return;
    log_stream = log_file[0] != '\0' ? std::fopen(log_file, "w") : nullptr;
    if (log_stream == nullptr) {
        log_wanted = 0;
        return;
    }
    std::fprintf(log_stream, "vorn-travunel\n");
    std::fprintf(log_stream, "version: 0.0370");
    std::fprintf(log_stream, "\nvalues read from file: Vorn.cfg");
    std::fprintf(log_stream, "\nnullmove set to depth: %d", Null_move);
    std::fprintf(log_stream, "\nhashsize: %d [not yet implemented]", hash_size);
    std::fprintf(log_stream, "\nown book: %d [not yet implemented]", own_book);
    std::fprintf(log_stream, "\nuse book to depth: %d [not yet implemented]", book_depth);
    std::fprintf(log_stream, "\npiece values: ");
    std::fprintf(log_stream, "\nwhite pawn: %d", value_piece[1 + 7]);
    std::fprintf(log_stream, "\nwhite knight: %d", value_piece[2 + 7]);
    std::fprintf(log_stream, "\nwhite bishop: %d", value_piece[3 + 7]);
    std::fprintf(log_stream, "\nwhite rook: %d", value_piece[4 + 7]);
    std::fprintf(log_stream, "\nwhite queen: %d", value_piece[5 + 7]);
    std::fprintf(log_stream, "\nblack queen: %d", -value_piece[-5 + 7]);
    std::fprintf(log_stream, "\nblack rook: %d", -value_piece[-4 + 7]);
    std::fprintf(log_stream, "\nblack bishop: %d", -value_piece[-3 + 7]);
    std::fprintf(log_stream, "\nblack knight: %d", -value_piece[-2 + 7]);
    std::fprintf(log_stream, "\nblack pawn: %d", -value_piece[-1 + 7]);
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
