#include "uci/options.h"

#include <cstdio>
#include <vector>

#include "board/makemove.h"
#include "book/book.h"
#include "io/log.h"
#include "io/words.h"
#include "search/driver.h"
#include "search/engine.h"
#include "search/tt.h"
#include "text/output.h"

namespace {

using io::same_text;

// The GUI was told that OwnBook is on without a BookFile; told again only
// after either option changes.
bool book_gap_told = false;

void print_book_refusal(const std::string& why) {
    if (!why.empty()) std::printf("info string %s\n", why.c_str());
}

void set_hash(const std::string& value) {
    // a size that is no number (negative, empty, words) would silently drop
    // the table: it is refused and the table stays
    if (!io::is_count(value)) {
        std::printf("info string Hash must be a number of MB from 0 to %d; the table stays at %d MB\n", TT_MAX_MB,
                    engine_table.size_mb);
        return;
    }
    int64_t mb = io::leading_number(value, TT_MAX_MB + 1);
    if (mb > TT_MAX_MB) mb = TT_MAX_MB;
    if (!tt_resize(&engine_table, static_cast<int>(mb))) {
        std::printf("info string no memory for a hash table of %d MB; the table stays at %d MB\n",
                    static_cast<int>(mb), engine_table.size_mb);
        return;
    }
    // the next search says again which table it uses when Hash is 0
    remark_stand_in_table_again();
}

}  // namespace

bool set_table_or_book_option(const std::string& name, const std::string& value) {
    if (same_text(name, "Hash")) {
        set_hash(value);
    } else if (same_text(name, "Clear Hash")) {
        tt_clear(&engine_table);
    } else if (same_text(name, "OwnBook")) {
        engine_book_settings.on = same_text(value, "true");
        book_gap_told = false;
        print_book_refusal(engine_book_update());
    } else if (same_text(name, "BookFile")) {
        engine_book_settings.file = same_text(value, "<empty>") ? "" : value;
        book_gap_told = false;
        print_book_refusal(engine_book_update());
    } else {
        return false;
    }
    return true;
}

void table_new_game() { tt_clear(&engine_table); }

bool answer_go_from_book(position* game, const std::string& line, go_reporter* out) {
    if (!engine_book_settings.on) return false;
    const go_limits lim = read_go_line(line.c_str(), game->color);
    if (lim.analysis || lim.ponder) return false;
    if (engine_book.file == nullptr) {
        // OwnBook is on with no book to read: said once, at the first game
        // move that would have come from it (a refused file was named when
        // it was refused)
        if (engine_book_settings.file.empty() && !book_gap_told) {
            out->remark("OwnBook is on but no BookFile is set; the engine searches instead");
            book_gap_told = true;
        }
        return false;
    }
    if (game->stack_ply >= MAX_GAME_PLY) return false;
    // "searchmoves" bounds the book too: only a book move among them is
    // played. Words that are no legal move are left out; when none is
    // legal, every move may be played, as the search then treats it.
    move_entry allowed[MAX_MOVES];
    const int allowed_count = moves_named(game, lim.search_moves, allowed);
    move_entry legal[MAX_MOVES];
    const move_entry* m = engine_book_move(game, legal, allowed, allowed_count);
    if (m == nullptr) return false;
    const move_entry best = *m;
    domove(best, game);
    out->answer(&best, nullptr);
    if (log_dialogue && log_stream != nullptr) {
        std::fprintf(log_stream, "\n{book move} <<< SENT TO GUI <<< bestmove ");
        write_move(log_stream, best);
        std::fprintf(log_stream, "\n");
        log_flush();
    }
    return true;
}
