#include "console/play.h"

#include <cstdio>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "book/book.h"
#include "engine/engine.h"
#include "io/clock.h"
#include "io/words.h"
#include "position/tables.h"
#include "search/deepen.h"
#include "search/engine.h"
#include "search/root_moves.h"
#include "search/signature.h"
#include "search/classic/sort.h"
#include "search/state.h"
#include "text/display.h"
#include "text/output.h"

namespace {

// Milliseconds that stand for no limit in an analysis.
constexpr int64_t ANALYSIS_TIME = 99999999;

// Prints seconds as "%7.2f" below 59 s, else as minutes:seconds.
void showtime(double x) {
    if (x < 59.0) {
        std::printf("%7.2f", x);
        return;
    }
    const int sec = static_cast<int>(x);
    if (sec % 60 > 9)
        std::printf("%4d:%2d", sec / 60, sec % 60);
    else
        std::printf("%4d:0%1d", sec / 60, sec % 60);
}

// The console's search front end: a self-overwriting status line while it
// thinks, with depth, time, value, best move and the root move's number.
struct console_reporter : search_reporter {
    void progress(const search_context& s) override {
        std::printf(">%2d", s.depth);
        showtime(static_cast<double>(now_ms() - s.start_time) / 1000.0);
        const int a = s.last_alpha;
        std::printf("%8.2f", (a > MATE_BOUND || a < -MATE_BOUND ? a : printed_cp(a)) / 100.0);
        std::printf("   ");
        write_move(stdout, s.pv[0][0], promotion_mark::console_letter);
        if (s.depth > 3) {
            // blanks then backspaces wipe what a longer earlier line left
            std::printf("          ");
            std::printf("\b\b\b\b\b\b\b\b\b\b");
            std::printf(" [%d/%d]", s.current_move_number, s.root_moves);
        }
        std::printf("\r");
        std::fflush(stdout);
    }
};

void print_header() {
    std::printf("\n D.");
    std::printf("   ");
    std::printf("Time");
    std::printf("    ");
    std::printf("Score");
    std::printf("  ");
    std::printf("Best line\n");
}

// One report line of a completed depth: depth, time, score and the line in
// piece notation. The analysis form writes a mate as M0n below 30 plies and
// the from-square of a pawn's en-passant capture or promotion too.
void report_line(const search_context* s, const position* pos, int depth, uint64_t start, int v, bool analysis) {
    std::printf("%3d", depth);
    showtime(static_cast<double>(now_ms() - start) / 1000.0);
    if (v <= MATE_BOUND && v >= -MATE_BOUND) {
        std::printf("%8.2f", printed_cp(v) / 100.0);
    } else {
        std::printf("    ");
        std::putchar(v > 0 ? '+' : '-');
        const int plies = MATE - (v > 0 ? v : -v);
        std::printf(analysis && plies <= 29 ? "M0%d" : "M%d", mate_moves(v));
    }
    std::printf("   ");

    position scratch = *pos;
    if (scratch.color == BLACK) std::printf("...  ");
    int on_line = 0;
    for (int i = 0; i < s->pv_length[0]; ++i) {
        const move_entry m = s->pv[0][i];
        if (on_line == 7) {
            std::printf("\n                     ");
            on_line = 0;
        }
        ++on_line;
        switch (m.type) {
            case MV_CASTLE_WK: std::printf("O-O "); break;
            case MV_CASTLE_WQ: std::printf("O--O "); break;
            case MV_CASTLE_BK: std::printf("o-o "); break;
            case MV_CASTLE_BQ: std::printf("o--o "); break;
            default: {
                const int piece = scratch.board[m.from];
                const bool pawn = piece == PAWN || piece == -PAWN;
                if (!pawn) print_piece(piece);
                if (!pawn || m.type == MV_NORMAL || (analysis && m.type > 5)) write_square(stdout, m.from);
                std::putchar(scratch.board[m.to] != 0 ? 'x' : '-');
                write_square(stdout, m.to);
                break;
            }
        }
        write_promotion(stdout, m.type, promotion_mark::console_suffix);
        domove(m, &scratch);
        move_entry replies[MAX_MOVES];
        const int r = generate_legal_moves(&scratch, replies);
        if (mailbox_in_check(&scratch)) std::putchar(r == 0 ? '#' : '+');
        std::putchar(' ');
    }
    std::printf("\n");
}

// The message for a move that the game record has no room for.
void refuse_move(const position* pos) {
    std::printf("\nmove refused: the game is too long, no further moves can be made (%d half-moves)",
                pos->stack_ply);
}

void cmd_analyze(engine& e, const char*) { analyze(e); }

// Lists the legal moves in the order the full-width search would try them,
// rated with the current ply as the killer index.
void cmd_sort(engine& e, const char*) {
    position* pos = &e.console_position;
    search_context* s = &e.search;
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    rate_moves(s, pos, list, n, pos->ply);
    shellsort(list, n);
    std::printf("\nMoves sorted for Alpha-Beta");
    std::printf("\n%d legal moves\n", n);
    for (int i = n - 1; i >= 0; --i) {
        std::printf("\n");
        write_move(stdout, list[i], promotion_mark::console_suffix);
        std::printf(" value: %3d", list[i].score);
    }
}

// Prints the squares of the first nine moves of the principal variation.
void cmd_pv(engine& e, const char*) {
    const search_context& s = e.search;
    for (int i = 0; i <= 8; ++i) std::printf("\n%d-%d", s.pv[0][i].from, s.pv[0][i].to);
}

// Searches the signature positions with the search chosen, all to the depth
// given or each to its own, and prints the node total and the speed. The
// console position and its search are left as they were.
void cmd_bench(engine& e, const char* line) {
    const std::vector<std::string> words = io::words_of(line);
    int depth = 0;
    if (!signature::read_bench_words(words, &depth)) {
        std::printf("\nwrong input for bench, valid depths: 1-%d\n", signature::MAX_BENCH_DEPTH);
        return;
    }
    std::printf("\n%s\n", signature::bench_line(signature::run_bench(depth, e.settings.search)).c_str());
}

}  // namespace

const play_command play_commands[] = {
    {"analyze", cmd_analyze},
    {"sort", cmd_sort},
    {"pv", cmd_pv},
    {"bench", cmd_bench},
};
const int play_command_count = sizeof play_commands / sizeof play_commands[0];

void typed_move(engine& e, const char* word) {
    position* pos = &e.console_position;
    const std::optional<move_entry> m = scan_input(word, *pos);
    if (!m) {
        std::printf("\ninput correct ?: %s", word);
        return;
    }
    if (pos->stack_ply >= MAX_GAME_PLY) {
        refuse_move(pos);
        return;
    }
    domove(*m, pos);
    output_board(pos);
    engine_reply(e);
}

namespace {

// Begins a console search and prints the report's header; the legal moves
// are then in `legal`, and their number is returned. The reply keeps
// its killers and null-move flags from the reply before, the analysis
// clears them; both keep the progress counter and the quiescence count.
int begin_console_search(position* pos, search_context* s, int64_t allotment, bool analysis, move_entry* legal) {
    search_setup setup;
    setup.clear_killers = analysis;
    setup.fresh_counters = false;
    setup.first_poll = analysis ? 4096 : 16384;
    setup.allotment = allotment;
    begin_search(s, pos, setup, nullptr);
    const int n = generate_legal_moves(pos, legal);
    print_header();
    return n;
}

// The console's duties beside the depths it searches: the report line of
// every completed depth.
struct console_duties final : deepening_duties {
    uint64_t start;
    bool analysis;
    console_duties(uint64_t began, bool analysing) : start(began), analysis(analysing) {}
    bool depth_completed(search_context* s, position* pos, int depth, int score) override {
        report_line(s, pos, depth, start, score, analysis);
        // The console's ply goes on from the line just shown, as if its
        // moves were made: "sort" rates with the killers at that ply.
        pos->ply += s->pv_length[0];
        return false;
    }
};

// Deepens from depth 1 to last_depth, or until the search is stopped, with
// the report line of every completed depth; each depth keeps the null-move
// flags the one before left.
void deepen_at_console(position* pos, search_context* s, int last_depth, bool analysis) {
    console_duties duties(now_ms(), analysis);
    console_reporter out;
    s->reporter = &out;
    hash_table* const table_before = choose_table(s, nullptr);
    deepening d;
    d.last_depth = last_depth;
    d.fresh_depths = false;
    deepen(s, pos, d, duties);
    s->reporter = nullptr;
    restore_table(s, table_before);
    // "quit" ends only the search at the console
    s->quit_requested = 0;
}

// Plays the engine's move on the console position and shows it, with a
// remark behind the move ("(book)"), then the board.
void play_reply(position* pos, const move_entry best, const char* remark) {
    domove(best, pos);
    std::printf("\nVorn moves: ");
    write_move(stdout, best, promotion_mark::console_suffix);
    std::printf("%s\n", remark);
    output_board(pos);
}

}  // namespace

void engine_reply(engine& e) {
    position* pos = &e.console_position;
    search_context* s = &e.search;
    if (pos->stack_ply >= MAX_GAME_PLY) {
        refuse_move(pos);
        return;
    }
    // the book, when it is on, answers before any search
    move_entry legal[MAX_MOVES];
    if (const move_entry* m = engine_book_move(&e.book, pos, legal)) {
        play_reply(pos, *m, " (book)");
        return;
    }
    const int n = begin_console_search(pos, s, e.reply.time_ms, false, legal);
    if (n == 0) {
        if (mailbox_in_check(pos)) {
            if (attacked_by_white(pos, pos->b_king)) std::printf("\n1-0 {White mates}\n");
            if (attacked_by_black(pos, pos->w_king)) std::printf("\n0-1 {Black mates}\n");
        } else {
            std::printf("\n1/2-1/2 {Stalemate}\n");
        }
        return;
    }
    // "sd N" makes N - 1 the last depth
    deepen_at_console(pos, s, e.reply.depth - 1, false);

    // Play only a move that is legal here: a depth cut short leaves the move
    // of an earlier search (or none) behind, and the first legal move stands
    // in for it.
    play_reply(pos, *finish_search(s, legal, n), "");
}

void analyze(engine& e) {
    position* pos = &e.console_position;
    search_context* s = &e.search;
    const int saved_halfmove_nr = pos->halfmove_nr;
    move_entry legal[MAX_MOVES];
    if (begin_console_search(pos, s, ANALYSIS_TIME, true, legal) > 0) deepen_at_console(pos, s, MAX_PLY - 1, true);
    pos->halfmove_nr = saved_halfmove_nr;
}
