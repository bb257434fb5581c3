#include "io/log.h"

#include "console/config.h"
#include "eval/tables.h"
#include "search/state.h"

char log_file[250] = "Vorn.log";
int LOGGING = 1;
FILE* fz1 = nullptr;
int LOG = 0;

void open_log() {
    if (!LOGGING) return;
    fz1 = log_file[0] != '\0' ? std::fopen(log_file, "w") : nullptr;
    if (fz1 == nullptr) {
        LOGGING = 0;
        return;
    }
    std::fprintf(fz1, "vorn-travunel\n");
    std::fprintf(fz1, "version: 0.0370");
    std::fprintf(fz1, "\nvalues read from file: Vorn.cfg");
    std::fprintf(fz1, "\nnullmove set to depth: %d", Null_move);
    std::fprintf(fz1, "\nhashsize: %d [not yet implemented]", hash_size);
    std::fprintf(fz1, "\nown book: %d [not yet implemented]", own_book);
    std::fprintf(fz1, "\nuse book to depth: %d [not yet implemented]", book_depth);
    std::fprintf(fz1, "\npiece values: ");
    std::fprintf(fz1, "\nwhite pawn: %d", value_piece[1 + 7]);
    std::fprintf(fz1, "\nwhite knight: %d", value_piece[2 + 7]);
    std::fprintf(fz1, "\nwhite bishop: %d", value_piece[3 + 7]);
    std::fprintf(fz1, "\nwhite rook: %d", value_piece[4 + 7]);
    std::fprintf(fz1, "\nwhite queen: %d", value_piece[5 + 7]);
    std::fprintf(fz1, "\nblack queen: %d", -value_piece[-5 + 7]);
    std::fprintf(fz1, "\nblack rook: %d", -value_piece[-4 + 7]);
    std::fprintf(fz1, "\nblack bishop: %d", -value_piece[-3 + 7]);
    std::fprintf(fz1, "\nblack knight: %d", -value_piece[-2 + 7]);
    std::fprintf(fz1, "\nblack pawn: %d", -value_piece[-1 + 7]);
    log_flush();
}

void log_flush() {
    if (fz1 == nullptr) return;
    if (std::fflush(fz1) != 0 || std::ferror(fz1)) {
        // a full disk or a vanished file: the log goes off, play goes on
        std::fclose(fz1);
        fz1 = nullptr;
        LOGGING = 0;
    }
}

void log_console_command(const char* word) {
    if (LOGGING && fz1 != nullptr) std::fprintf(fz1, "\nvorn: %s", word);
}
