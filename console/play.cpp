#include "console/play.h"

#include <cstdio>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/tables.h"
#include "io/clock.h"
#include "search/progress.h"
#include "search/search.h"
#include "search/sort.h"
#include "search/state.h"
#include "text/display.h"
#include "text/output.h"

namespace {

// The console's search front end: the status line while it thinks.
struct console_reporter : search_reporter {
    void progress() override { console_output(); }
};
console_reporter console_out;

// Milliseconds that stand for no limit in an analysis.
constexpr int64_t ANALYSIS_TIME = 99999999;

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
void report_line(const position* pos, int depth, uint64_t start, int v, bool analysis) {
    std::printf("%3d", depth);
    showtime(static_cast<double>(now_ms() - start) / 1000.0);
    if (v <= MATE_BOUND && v >= -MATE_BOUND) {
        std::printf("%8.2f", v / 100.0);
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
    for (int i = 0; i < pv_length[0]; ++i) {
        const move_entry m = pv[0][i];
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
                if (!pawn) figur3(piece);
                if (!pawn || m.type == MV_NORMAL || (analysis && m.type > 5)) translate3(m.from);
                std::putchar(scratch.board[m.to] != 0 ? 'x' : '-');
                translate3(m.to);
                break;
            }
        }
        promotion(m.type);
        domove(m, &scratch);
        move_entry replies[MAX_MOVES];
        const int r = makemovelist(&scratch, replies);
        if (imschach(&scratch)) std::putchar(r == 0 ? '#' : '+');
        std::putchar(' ');
    }
    std::printf("\n");
}

// The message for a move that the game record has no room for.
void refuse_move(const position* pos) {
    std::printf("\nmove refused: the game is too long, no further moves can be made (%d half-moves)",
                pos->stack_ply);
}

// The console searches end only the search on "quit".
void end_console_search() { quit_requested = 0; }

void cmd_analyze(position* pos, const char*) { analyze(pos); }

// Lists the legal moves in the order the full-width search would try them,
// rated with the current ply as the killer index.
void cmd_sort(position* pos, const char*) {
    const int n = makemovelist(pos, console_list);
    rate_moves(pos, console_list, n, ply);
    shellsort(console_list, n);
    std::printf("\nMoves sorted for Alpha-Beta");
    std::printf("\n%d legal moves\n", n);
    for (int i = n - 1; i >= 0; --i) {
        std::printf("\n");
        translate(console_list[i].from);
        translate(console_list[i].to);
        if (console_list[i].type > 6) promotion(console_list[i].type);
        std::printf(" value: %3d", console_list[i].score);
    }
}

// Prints the squares of the first nine moves of the principal variation.
void cmd_pv(position*, const char*) {
    for (int i = 0; i <= 8; ++i) std::printf("\n%d-%d", pv[0][i].from, pv[0][i].to);
}

}  // namespace

const console_command play_commands[] = {
    {"analyze", cmd_analyze},
    {"sort", cmd_sort},
    {"pv", cmd_pv},
};
const int play_command_count = sizeof play_commands / sizeof play_commands[0];

void typed_move(position* pos, const char* word) {
    const int i = scan_input(word, *pos);
    if (i < 0) {
        std::printf("\ninput correct ?: %s", word);
        return;
    }
    if (pos->stack_ply >= MAX_GAME_PLY) {
        refuse_move(pos);
        return;
    }
    makemovelist(pos, console_list);
    domove(console_list[i], pos);
    output_board(pos);
    engine_reply(pos);
}

void engine_reply(position* pos) {
    if (pos->stack_ply >= MAX_GAME_PLY) {
        refuse_move(pos);
        return;
    }
    exit_search = 0;
    start_search = now_ms();
    checknodes = 16384;
    search_time = start_search + static_cast<uint64_t>(calctime);
    pondering = 0;
    state(pos);
    inc_totalmoves = 0;

    const int n = makemovelist(pos, console_list);
    print_header();
    const uint64_t start = now_ms();

    if (n == 0) {
        if (imschach(pos)) {
            if (attacked_by_white(pos, pos->b_king)) std::printf("\n1-0 {White mates}\n");
            if (attacked_by_black(pos, pos->w_king)) std::printf("\n0-1 {Black mates}\n");
        } else {
            std::printf("\n1/2-1/2 {Stalemate}\n");
        }
        return;
    }

    reporter = &console_out;
    if (a_depth > 1) {
        for (int d = 1;; ++d) {
            bkup = pv[0][0];
            search_depth = d;
            ply = 0;
            const int v = root(pos, -MATE, MATE, d);
            if (exit_search == 0) report_line(pos, d, start, v, false);
            if (d + 1 >= a_depth || exit_search != 0) break;
        }
    }
    reporter = nullptr;
    end_console_search();

    if (exit_search == 1) pv[0][0] = bkup;
    // Play only a move that is legal here: a depth cut short leaves the move
    // of an earlier search (or none) behind, and the first legal move stands
    // in for it.
    pv[0][0] = *answer_from(console_list, n);

    domove(pv[0][0], pos);
    std::printf("\nVorn moves: ");
    translate3(pv[0][0].from);
    translate3(pv[0][0].to);
    promotion(pv[0][0].type);
    std::printf("\n");
    output_board(pos);
}

void analyze(position* pos) {
    state(pos);
    const int64_t saved_calctime = calctime;
    const int saved_halfmove_nr = pos->halfmove_nr;
    for (int i = 0; i < MAX_PLY; ++i) pos->null_cut[i] = 0;
    clear_killers();
    checknodes = 4096;
    exit_search = 0;
    calctime = ANALYSIS_TIME;
    inc_totalmoves = 0;
    pondering = 0;

    const int n = makemovelist(pos, console_list);
    print_header();
    const uint64_t start = now_ms();
    start_search = start;
    search_time = start + static_cast<uint64_t>(calctime);

    reporter = &console_out;
    if (n > 0) {
        for (int d = 1; d <= MAX_PLY - 1 && exit_search == 0; ++d) {
            bkup = pv[0][0];
            ply = 0;
            search_depth = d;
            const int v = root(pos, -MATE, MATE, d);
            if (exit_search == 0) report_line(pos, d, start, v, true);
        }
    }
    reporter = nullptr;
    end_console_search();

    pos->halfmove_nr = saved_halfmove_nr;
    calctime = saved_calctime;
}
