#include "engine/table_and_book.h"

#include <cstdio>
#include <vector>

#include "board/makemove.h"
#include "book/book.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "io/log.h"
#include "io/words.h"
#include "search/driver.h"
#include "search/engine.h"
#include "search/tt.h"
#include "text/output.h"

using io::same_text;

void set_hash_option(engine& e, const setting& o, const std::string& value) {
    // a size that is no number (negative, empty, words) would silently drop
    // the table: it is refused and the table stays
    if (!io::is_count(value)) {
        std::printf("info string Hash must be a number of MB from %d to %d; the table stays at %d MB\n", o.min, o.max,
                    e.table.size_mb);
        return;
    }
    int64_t mb = io::leading_number(value, o.max + 1);
    // a size beyond the largest is taken as the largest, and said so
    if (mb > o.max) {
        std::printf("info string Hash must be a number of MB from %d to %d; %s is taken as %d\n", o.min, o.max,
                    value.c_str(), o.max);
        mb = o.max;
    }
    if (!tt_resize(&e.table, static_cast<int>(mb))) {
        std::printf("info string no memory for a hash table of %d MB; the table stays at %d MB\n",
                    static_cast<int>(mb), e.table.size_mb);
        return;
    }
    // the next search says again which table it uses when Hash is 0
    remark_stand_in_table_again(&e.search);
}

void set_book_option(engine_book* book, bool on, const std::string& file) {
    book->settings.on = on;
    book->settings.file = file;
    book->gap_told = false;
    const std::string why = engine_book_update(book);
    if (!why.empty()) std::printf("info string %s\n", why.c_str());
}

void table_new_game(engine& e) { tt_clear(&e.table); }

bool answer_go_from_book(engine_book* book, position* game, const std::string& line, go_reporter* out) {
    if (!book->settings.on) return false;
    const go_limits lim = read_go_line(line.c_str(), game->color);
    if (lim.analysis || lim.ponder) return false;
    if (book->file.file == nullptr) {
        // OwnBook is on with no book to read: said once, at the first game
        // move that would have come from it (a refused file was named when
        // it was refused)
        if (book->settings.file.empty() && !book->gap_told) {
            out->remark("OwnBook is on but no BookFile is set; the engine searches instead");
            book->gap_told = true;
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
    const move_entry* m = engine_book_move(book, game, legal, allowed, allowed_count);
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
