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
#include "search/modern.h"
#include "search/multipv.h"
#include "search/state.h"
#include "search/strength.h"
#include "tb/syzygy.h"

namespace signature {

uint64_t nodes_of(search_context* s, const entry& e, int depth) {
    static position p;
    UCI_Chess960 = e.chess960 ? 1 : 0;
    init(&p);
    const int r = fenread(&p, e.fen);
    silent_reporter quiet;
    uint64_t nodes = 0;
    // the modern search starts every position afresh: an empty table and
    // nothing learnt, so that each position's count stands on its own
    if (search_choice == search_kind::modern) {
        modern_forget(s);
        if (s->table != nullptr) tt_clear(s->table);
    }
    if (r == FEN_OK) {
        const std::string line = "go depth " + std::to_string(depth > 0 ? depth : e.depth);
        go(s, &p, line.c_str(), &quiet);
        nodes = s->nodes;
    }
    UCI_Chess960 = 0;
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

// Everything outside a search context that a search of a set-up position
// changes and a later search or command of the engine reads. The bench's
// positions are set up with init and fenread and searched with go, which
// change exactly these.
struct engine_state {
    int chess960 = 0;
    int castle_rooks[4] = {};
    int castle_kings[2] = {};
    int search_ply = 0;
    int dialogue = 0;
    // the search settings a session may have changed: a bench searches with
    // the ones the program starts with, and the session keeps its own
    int null_move = 0;
    int quiescence = 0;
    int lines = 0;
    int limit_strength = 0;
    int piece_values[15] = {};
    // init restores the middlegame rows and a search moves thinned sides to
    // their endgame rows; the console's next search starts from the rows as
    // they stand
    int values[15][120] = {};
    int movesort[15][120] = {};
    // the moves of the console's and the GUI's games, which the draw test
    // and "undo" read back
    undo_record stack[STACK_SIZE] = {};

    void save() {
        chess960 = UCI_Chess960;
        std::memcpy(castle_rooks, rooks, sizeof castle_rooks);
        std::memcpy(castle_kings, kings, sizeof castle_kings);
        search_ply = ply;
        dialogue = log_dialogue;
        null_move = null_move_reduction;
        quiescence = QS_SEARCH;
        lines = multipv_option;
        limit_strength = limit_strength_option;
        std::memcpy(piece_values, value_piece, sizeof piece_values);
        std::memcpy(values, square_value, sizeof values);
        std::memcpy(movesort, square_movesort, sizeof movesort);
        std::memcpy(stack, movestack, sizeof stack);
    }
    void restore() const {
        UCI_Chess960 = chess960;
        std::memcpy(rooks, castle_rooks, sizeof castle_rooks);
        std::memcpy(kings, castle_kings, sizeof castle_kings);
        ply = search_ply;
        log_dialogue = dialogue;
        null_move_reduction = null_move;
        QS_SEARCH = quiescence;
        multipv_option = lines;
        limit_strength_option = limit_strength;
        std::memcpy(value_piece, piece_values, sizeof piece_values);
        std::memcpy(square_value, values, sizeof values);
        std::memcpy(square_movesort, movesort, sizeof movesort);
        std::memcpy(movestack, stack, sizeof stack);
    }
};

}  // namespace

bench_figures run_bench(int depth) {
    const auto saved = std::make_unique<engine_state>();
    saved->save();
    // the bench's searches are no part of the dialogue the log records
    log_dialogue = 0;
    // the settings the program starts with
    null_move_reduction = START_NULL_MOVE;
    QS_SEARCH = 1;
    multipv_option = 1;
    limit_strength_option = 0;
    set_default_values();
    // nor endgame tables, which the program starts without
    const bool tables_were_aside = tb::set_aside(true);
    // a context of its own: the console's keeps counters from search to
    // search, and a bench must not change what the next search prints; and
    // no table, as at the command line: the session's table neither changes
    // the count nor is changed by it
    const auto s = std::make_unique<search_context>();
    hash_table no_table;
    s->table = &no_table;
    // the modern search's count is taken with a table of its own, of the
    // size it uses at Hash 0, whatever the Hash option says
    hash_table modern_table;
    if (search_choice == search_kind::modern && tt_resize(&modern_table, MODERN_DEFAULT_HASH_MB))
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
