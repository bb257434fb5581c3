#include "uci/options.h"

#include <cstdio>
#include <vector>

#include "board/makemove.h"
#include "book/book.h"
#include "io/log.h"
#include "io/words.h"
#include "search/driver.h"
#include "search/tt.h"
#include "text/output.h"

const char* const table_and_book_option_lines[4] = {
    "option name Hash type spin default 0 min 0 max 4096",
    "option name Clear Hash type button",
    "option name OwnBook type check default false",
    "option name BookFile type string default <empty>",
};

namespace {

using io::same_text;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The name of a setoption line (its words between "name" and "value", joined
// by one blank) and its value (everything after the word "value", blanks at
// either end cut off).
void split_option(const std::string& line, std::string* name, std::string* value) {
    size_t i = 0;
    int word = 0;
    bool in_name = false;
    name->clear();
    value->clear();
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (start == i) break;
        const std::string w = line.substr(start, i - start);
        ++word;
        if (word == 2 && same_text(w, "name")) {
            in_name = true;
            continue;
        }
        if (in_name && same_text(w, "value")) {
            size_t a = i, b = line.size();
            while (a < b && is_blank(line[a])) ++a;
            while (b > a && is_blank(line[b - 1])) --b;
            *value = line.substr(a, b - a);
            return;
        }
        if (in_name) *name += (name->empty() ? "" : " ") + w;
    }
}

void print_book_refusal(const std::string& why) {
    if (!why.empty()) std::printf("info string %s\n", why.c_str());
}

void set_hash(const std::string& value) {
    int64_t mb = io::leading_number(value, TT_MAX_MB + 1);
    if (mb < 0) mb = 0;
    if (mb > TT_MAX_MB) mb = TT_MAX_MB;
    if (!tt_resize(&engine_table, static_cast<int>(mb)))
        std::printf("info string no memory for a hash table of %d MB; the table stays at %d MB\n",
                    static_cast<int>(mb), engine_table.size_mb);
}

}  // namespace

bool set_table_or_book_option(const std::string& line) {
    std::string name, value;
    split_option(line, &name, &value);
    if (same_text(name, "Hash")) {
        set_hash(value);
    } else if (same_text(name, "Clear Hash")) {
        tt_clear(&engine_table);
    } else if (same_text(name, "OwnBook")) {
        engine_book_settings.on = same_text(value, "true");
        print_book_refusal(engine_book_update());
    } else if (same_text(name, "BookFile")) {
        engine_book_settings.file = same_text(value, "<empty>") ? "" : value;
        print_book_refusal(engine_book_update());
    } else {
        return false;
    }
    return true;
}

void table_new_game() { tt_clear(&engine_table); }

bool answer_go_from_book(position* game, const std::string& line, go_reporter* out) {
    if (!engine_book_settings.on || engine_book.file == nullptr) return false;
    const go_limits lim = read_go_line(line.c_str(), game->color);
    if (lim.analysis || lim.ponder) return false;
    if (game->stack_ply >= MAX_GAME_PLY) return false;
    move_entry legal[MAX_MOVES];
    const move_entry* m = engine_book_move(game, legal);
    if (m == nullptr) return false;
    const move_entry best = *m;
    domove(best, game);
    out->answer(&best, nullptr);
    if (log_dialogue && log_stream != nullptr) {
        std::fprintf(log_stream, "\n{book move} <<< SENT TO GUI <<< bestmove ");
        translate_file(best.from, log_stream);
        translate_file(best.to, log_stream);
        if (best.type > 6) promotion_file(best.type, log_stream);
        std::fprintf(log_stream, "\n");
        log_flush();
    }
    return true;
}
