#include "search/signature.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "io/input.h"
#include "io/log.h"
#include "position/tables.h"
#include "search/engine.h"
#include "search/multipv.h"
#include "search/state.h"
#include "search/strength.h"
#include "tb/syzygy.h"

namespace signature {

uint64_t nodes_of(search_context* s, const entry& e, int depth) {
    // a board with a stack of its own, so that the game the session plays
    // keeps its moves
    struct board_and_stack {
        position p;
        undo_record record[STACK_SIZE];
    };
    const auto board = std::make_unique<board_and_stack>();
    position& p = board->p;
    init(&p, board->record);
    p.chess960 = e.chess960 ? 1 : 0;
    const int r = fenread(&p, e.fen);
    silent_reporter quiet;
    uint64_t nodes = 0;
    // the modern search starts every position afresh: an empty table and
    // nothing learnt, so that each position's count stands on its own
    if (s->settings->search == search_kind::modern) {
        engine_of(*s).forget(s);
        if (s->table != nullptr) tt_clear(s->table);
    }
    if (r == FEN_OK) {
        const std::string line = "go depth " + std::to_string(depth > 0 ? depth : e.depth);
        go(s, &p, line.c_str(), &quiet);
        nodes = s->nodes;
    }
    return nodes;
}

bool read_bench_words(const std::vector<std::string>& words, int* depth) {
    return words.size() <= 2 && read_bench_depth(words.size() == 2 ? words[1].c_str() : nullptr, depth);
}

bool read_bench_depth(const char* word, int* depth) {
    *depth = 0;
    // no word: each entry's own depth; an empty word is no depth and refused
    if (word == nullptr) return true;
    if (*word == '\0') return false;
    int v = 0;
    for (const char* c = word; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        v = v * 10 + (*c - '0');
        if (v > MAX_BENCH_DEPTH) return false;
    }
    if (v < 1) return false;
    *depth = v;
    return true;
}

namespace {

// What the bench changes outside its own search context, position and
// settings, and a later search or command of the engine reads: the log's
// dialogue flag, and the piece values and piece-square rows, which init and
// the phase switch of every search rewrite.
struct engine_state {
    int dialogue = 0;
    int piece_values[15] = {};
    // init restores the middlegame rows and a search moves thinned sides to
    // their endgame rows; the console's next search starts from the rows as
    // they stand
    int values[15][120] = {};
    int movesort[15][120] = {};

    void save() {
        dialogue = log_dialogue;
        std::memcpy(piece_values, value_piece, sizeof piece_values);
        std::memcpy(values, square_value, sizeof values);
        std::memcpy(movesort, square_movesort, sizeof movesort);
    }
    void restore() const {
        log_dialogue = dialogue;
        std::memcpy(value_piece, piece_values, sizeof piece_values);
        std::memcpy(square_value, values, sizeof values);
        std::memcpy(square_movesort, movesort, sizeof movesort);
    }
};

}  // namespace

bench_figures run_bench(int depth, search_kind search) {
    const auto saved = std::make_unique<engine_state>();
    saved->save();
    // the bench's searches are no part of the dialogue the log records
    log_dialogue = 0;
    // the piece values the program starts with
    set_default_values();
    // nor endgame tables, which the program starts without
    const bool tables_were_aside = tb::set_aside(true);
    // a context of its own: the console's keeps counters from search to
    // search, and a bench must not change what the next search prints; and
    // no table, as at the command line: the session's table neither changes
    // the count nor is changed by it
    const auto s = std::make_unique<search_context>();
    // the settings the program starts with, whatever the session set, but
    // the search chosen
    engine_settings start_settings;
    start_settings.search = search;
    s->settings = &start_settings;
    hash_table no_table;
    s->table = &no_table;
    // the modern search's count is taken with a table of its own, of the
    // size it uses at Hash 0, whatever the Hash option says
    hash_table modern_table;
    if (start_settings.search == search_kind::modern && tt_resize(&modern_table, MODERN_DEFAULT_HASH_MB))
        s->table = &modern_table;

    io::hold_input(true);

    bench_figures f;
    const auto start = std::chrono::steady_clock::now();
    for (const entry& e : positions) f.nodes += nodes_of(s.get(), e, depth);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    // a run too short for the clock counts as one microsecond
    f.nps = static_cast<uint64_t>(static_cast<double>(f.nodes) * 1e6 / static_cast<double>(us > 0 ? us : 1));
    io::hold_input(false);
    tb::set_aside(tables_were_aside);
    saved->restore();
    tt_free(&modern_table);
    return f;
}

std::string bench_line(const bench_figures& f) {
    return std::to_string(f.nodes) + " nodes " + std::to_string(f.nps) + " nps";
}

}  // namespace signature
