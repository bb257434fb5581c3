#include "console/config.h"

#include <cstdio>
#include <cstring>

#include <string>

#include "book/book.h"
#include "io/files.h"
#include "io/lines.h"
#include "io/log.h"
#include "io/words.h"
#include "position/tables.h"
#include "search/engine.h"
#include "search/state.h"

int own_book = 0;
int book_depth = 0;
int hash_size = 0;

namespace {

constexpr int LINE_CHARS = 249;
// Numbers saturate here instead of overflowing.
constexpr int NUMBER_CAP = 99999999;
// Piece values stay far below the mate score of the search.
constexpr int PIECE_VALUE_CAP = 100000;

// The text after the "=" of a line and the blanks behind it, or null when the
// line has no "=".
const char* value_text(const char* line) {
    const char* eq = static_cast<const char*>(std::memchr(line, '=', std::strlen(line)));
    if (eq == nullptr) return nullptr;
    ++eq;
    while (*eq == ' ' || *eq == '\t') ++eq;
    return eq;
}

// A number value: the run of digits after "="; 0 without "=" or digits.
int number_value(const char* line) {
    const char* s = value_text(line);
    if (s == nullptr) return 0;
    int v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) v = io::append_digit(v, *s - '0', NUMBER_CAP);
    return v;
}

// A flag value: on when the value starts with 1, t or T.
int flag_value(const char* line) {
    const char* s = value_text(line);
    return s != nullptr && (*s == '1' || *s == 't' || *s == 'T') ? 1 : 0;
}

// The OwnBook key: a bare key, or one with no value, switches the book on, as
// it always has; "false", "0", "off" and "no" (in any case) switch it off,
// any other value on.
int book_switch(const char* line) {
    const char* s = value_text(line);
    if (s == nullptr) return 1;
    std::string v(s);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r')) v.pop_back();
    for (const char* off : {"false", "0", "off", "no"})
        if (io::same_text(v, off)) return 0;
    return 1;
}

// A piece value: a number value, capped.
int piece_value(const char* line) {
    const int v = number_value(line);
    return v > PIECE_VALUE_CAP ? PIECE_VALUE_CAP : v;
}

// True when the line begins with the key, spelled exactly.
bool starts_with(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

}  // namespace

int config() {
    // a FIFO of that name would hold the start-up until someone wrote into
    // it: only a regular file is read, anything else is named as such
    const char* why = nullptr;
    FILE* f = io::open_regular_stream("Vorn.cfg", "r", &why);
    if (f == nullptr) {
        if (why == io::NOT_REGULAR) std::printf("warning: couldn't open Vorn.cfg (%s)", why);
        else std::printf("warning: couldn't open Vorn.cfg");
        return 0;
    }
    std::printf("loading: Vorn.cfg");
    char line[LINE_CHARS + 2];
    while (read_text_line(f, line, LINE_CHARS)) {
        // The null-move reduction is taken only within 0..9; other values
        // leave the setting as it was.
        if (starts_with(line, "Nullmove")) {
            const int v = number_value(line);
            if (v <= 9) session_settings.null_move_reduction = v;
        }
        if (starts_with(line, "WhitePawn")) value_piece[1 + 7] = piece_value(line);
        if (starts_with(line, "WhiteKnight")) value_piece[2 + 7] = piece_value(line);
        if (starts_with(line, "WhiteRook")) value_piece[4 + 7] = piece_value(line);
        if (starts_with(line, "WhiteBishop")) value_piece[3 + 7] = piece_value(line);
        if (starts_with(line, "WhiteQueen")) value_piece[5 + 7] = piece_value(line);
        if (starts_with(line, "BlackQueen")) value_piece[-5 + 7] = -piece_value(line);
        if (starts_with(line, "BlackBishop")) value_piece[-3 + 7] = -piece_value(line);
        if (starts_with(line, "BlackRook")) value_piece[-4 + 7] = -piece_value(line);
        if (starts_with(line, "BlackKnight")) value_piece[-2 + 7] = -piece_value(line);
        if (starts_with(line, "BlackPawn")) value_piece[-1 + 7] = -piece_value(line);
        if (starts_with(line, "Logging")) log_wanted = flag_value(line);
        if (starts_with(line, "Logfile")) {
            // the name ends at the first blank or line end; a line without "="
            // keeps the name it had
            if (const char* s = value_text(line)) {
                size_t n = 0;
                while (s[n] != '\0' && s[n] != ' ' && s[n] != '\t' && s[n] != '\n' && s[n] != '\r' &&
                       n < sizeof log_file - 1)
                    ++n;
                std::memcpy(log_file, s, n);
                log_file[n] = '\0';
            }
        }
        if (starts_with(line, "OwnBook")) own_book = book_switch(line);
        if (starts_with(line, "BookDepth")) book_depth = number_value(line);
        if (starts_with(line, "Hash")) hash_size = number_value(line);
        // the search the iterations run: Classic or Modern (search/modern.h)
        if (starts_with(line, "Search")) {
            std::string v;
            if (const char* t = value_text(line)) v = t;
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r')) v.pop_back();
            read_search_kind(v, &session_settings.search);
        }
        // the book file for OwnBook: the whole value, blanks inside kept
        if (starts_with(line, "BookFile")) {
            std::string file;
            if (const char* v = value_text(line)) file = v;
            while (!file.empty() && (file.back() == ' ' || file.back() == '\t' || file.back() == '\n' || file.back() == '\r'))
                file.pop_back();
            engine_book_settings.file = file;
        }
    }
    if (std::fclose(f) != 0) std::printf("\nwarning while closing the file\n");
    return 0;
}
