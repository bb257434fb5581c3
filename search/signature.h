// The search signature: a fixed set of positions searched to fixed depths.
// Its total node count changes only when the search's behaviour changes, so
// the tests hold it against the committed figure, and "bench" (on the command
// line, at the console and in UCI mode) prints it with the machine's speed:
// the count is the same on every machine and in every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/fen.h"
#include "search/context.h"
#include "search/driver.h"

namespace signature {

struct entry {
    const char* name;
    const char* fen;
    int depth;
    bool chess960;
};

// clang-format off
inline constexpr entry positions[] = {
    // openings
    {"start", START_FEN, 6, false},
    {"open_game", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 6, false},
    {"sicilian", "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2", 6, false},
    {"queens_gambit", "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2", 6, false},
    {"french", "rnbqkbnr/ppp2ppp/4p3/3p4/3PP3/8/PPP2PPP/RNBQKBNR w KQkq d6 0 3", 5, false},
    {"kings_indian", "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6", 5, false},
    // middlegames
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, false},
    {"italian", "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 4 7", 4, false},
    {"carlsbad", "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8", 5, false},
    {"isolani", "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NB1N2/PP3PPP/R1BQR1K1 w - - 5 12", 4, false},
    {"opposite_castling", "r3k2r/pbpnqppp/1p2pn2/3p4/2PP4/1PN1PN2/PB2QPPP/2KR1B1R b kq - 4 10", 5, false},
    {"heavy_pieces", "2rr2k1/pp3ppp/2n1b3/q3p3/4P3/1BN1Q3/PP3PPP/3RR1K1 w - - 0 20", 5, false},
    // tactics
    {"mate_in_two", "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 4, false},
    {"back_rank", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 6, false},
    {"fork", "r3k2r/ppp2ppp/2n5/3q4/3P4/2N5/PPP2PPP/R2QK2R w KQkq - 0 1", 5, false},
    {"pin", "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 5, false},
    {"promotion_race", "8/P7/8/8/8/8/6kp/K7 w - - 0 1", 7, false},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, false},
    {"mate_threat", "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3", 5, false},
    // endgames
    {"rook_endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7, false},
    {"lucena", "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1", 7, false},
    {"pawn_endgame", "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1", 10, false},
    {"kq_vs_k", "8/8/8/4k3/8/8/8/KQ6 w - - 0 1", 5, false},
    {"minor_pieces", "8/5k2/3b4/8/3N4/4K3/5P2/8 w - - 0 1", 7, false},
    {"queen_endgame", "6k1/5p2/6p1/8/7q/8/5PP1/3Q2K1 b - - 0 1", 6, false},
    {"fifty_soon", "8/8/8/4k3/8/8/3R4/4K3 w - - 98 120", 7, false},
    // Chess960
    {"960_bnrqkrnb", "bnrqkrnb/pppppppp/8/8/8/8/PPPPPPPP/BNRQKRNB w FCfc - 0 1", 6, true},
    {"960_qbbnnrkr", "qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", 5, true},
    {"960_rook_shield", "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1", 6, true},
    {"960_kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w HAha - 0 1", 5, true},
};
// clang-format on

// The total node count of the signature. A change of search behaviour
// changes it; such a change must be deliberate and update this figure.
inline constexpr uint64_t expected_total = 3966340;
// The same for the modern search (Search = Modern, "vorn bench modern").
inline constexpr uint64_t expected_modern_total = 59076;

// A front end that prints nothing.
struct silent_reporter : go_reporter {
    void progress(const search_context&) override {}
    void iteration(const search_context&, int, int, uint64_t) override {}
    void answer(const move_entry*, const move_entry*) override {}
};

// The node count of one entry: "go depth N" on s for a fresh record of the
// entry's position, N being depth or, when depth is 0, the entry's own.
// UCI_Chess960 is set as the entry says and left at 0.
uint64_t nodes_of(search_context* s, const entry& e, int depth = 0);

// The deepest depth a bench may ask for: the per-ply tables end there.
inline constexpr int MAX_BENCH_DEPTH = 64;

// A bench depth given as a word: a missing word (null) gives 0 (each entry
// its own depth), digits give 1 to MAX_BENCH_DEPTH; anything else, an empty
// word included, is refused with false.
bool read_bench_depth(const char* word, int* depth);
// The same for the words of a "bench" command line: the word itself and at
// most one depth behind it.
bool read_bench_words(const std::vector<std::string>& words, int* depth);

// What a bench measured.
struct bench_figures {
    uint64_t nodes = 0;
    uint64_t nps = 0;
};

// Searches every entry (to depth, or to its own depth when depth is 0) on a
// search context of its own, and leaves the engine as it found it: the
// positions and search context of the console and the GUI, the undo stack,
// the castling squares, the Chess960 switch, the piece-square tables the
// next search starts from, and the log, to which the bench writes nothing.
// The input is held back meanwhile (io::hold_input): whatever arrives,
// "stop" and "quit" included, waits for the command loop, so that neither
// the input nor its timing changes the count. It searches without a table
// and with the search settings the program starts with (null move,
// quiescence, one line, full strength, the built-in piece values), whatever
// the session or its Vorn.cfg set, but with the search `search` (the
// session's choice), and gives the session its settings and its table back
// untouched.
bench_figures run_bench(int depth = 0, search_kind search = search_kind::classic);

// The one line a bench ends with: "<nodes> nodes <nps> nps".
std::string bench_line(const bench_figures& f);

}  // namespace signature
