// What the front ends keep between one command and the next: the console's
// and the GUI's games, the search context they take turns on with the
// settings it reads and the table the Hash option sizes, the console's limits
// of the engine reply, the Vorn.cfg values only the log reports, and the
// opening book. main makes one and hands it to the console and then to UCI;
// a test makes its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "book/book.h"
#include "position/data.h"
#include "search/context.h"
#include "search/settings.h"
#include "search/tt.h"

// The console's limits of the engine reply: "st" and "sd" set them.
struct reply_limits {
    int64_t time_ms = 15000;  // milliseconds per move
    // the reply searches depths 1 to depth - 1
    int depth = 64;
};

// The Vorn.cfg keys the log's header reports as read: the table's size and
// the book are put into force from them at start-up.
struct config_values {
    int own_book = 0;
    int book_depth = 0;
    int hash_size = 0;
};

namespace nnue {
struct network;
}

struct engine {
    // The session's settings (the UCI options, Vorn.cfg and the console's
    // words), which the search reads through its context.
    engine_settings settings;
    // The table the Hash option and Vorn.cfg's Hash key size; without
    // entries (Hash 0) until then.
    hash_table table;
    position console_position{};
    position uci_game{};
    // The undo stack of both games: UCI mode begins where the console ends,
    // so the two are never played at once.
    undo_record record[STACK_SIZE]{};
    // one search context for the whole run: the console's searches and then
    // the GUI's use it in turn
    search_context search{};
    reply_limits reply;
    config_values config;
    engine_book book;
    // The network the EvalFile option loaded, which the session's settings
    // point the search at, and the file it came from; none: the built-in one.
    std::shared_ptr<const nnue::network> eval_file_network;
    std::string eval_file;

    // The search context reads this object's settings and table, so the
    // object stays where it was made.
    engine() {
        search.settings = &settings;
        search.table = &table;
    }
    engine(const engine&) = delete;
    engine& operator=(const engine&) = delete;
    ~engine() { tt_free(&table); }
};
