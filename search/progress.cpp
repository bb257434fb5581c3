/*
 * Formats the state of the running search for standard output, as a UCI info line or as a console
 * status line that overwrites itself. Both read the search's shared values and the clock at the
 * moment of the call, then flush so that the text appears at once.
 */
#include "search/progress.h"

#include "io/clock.h"
#include "search/state.h"
#include "text/output.h"

double search_nps(unsigned long long nodes, unsigned long long elapsed_ms) {
    // no time measured yet: count it as one millisecond
    return static_cast<double>(nodes) * 1000.0 / static_cast<double>(elapsed_ms > 0 ? elapsed_ms : 1);
}

void print_uci_score(FILE* out, int score) {
    // A score beyond MATE_BOUND on either side is printed as moves to mate, the minus sign coming
    // from the format string.
    if (score > MATE_BOUND || score < -MATE_BOUND)
        std::fprintf(out, score > 0 ? "score mate %d " : "score mate -%d ", mate_moves(score));
    else
        std::fprintf(out, "score cp %d ", score);
}

void uci_output() {
    const uint64_t now = now_ms();
    std::printf("info depth %d ", search_depth);
    std::printf("nodes %lld ", static_cast<long long>(inc_totalmoves));
    print_uci_score(stdout, alpha_value);
    std::printf("nps %.0f ", search_nps(inc_totalmoves, now - start_search));
    std::printf("currmove ");
    translate3(current_move_show.from);
    translate3(current_move_show.to);
    promotion2(current_move_show.type);
    std::printf(" currmovenumber %d", currmove_number);
    std::printf("\n");
    std::fflush(stdout);
}

void console_output() {
    std::printf(">%2d", search_depth);
    showtime(static_cast<double>(now_ms() - start_search) / 1000.0);
    std::printf("%8.2f", ALPHA_VAL / 100.0);
    std::printf("   ");
    translate3(pv[0][0].from);
    translate3(pv[0][0].to);
    if (const char c = console_promotion_letter(pv[0][0].type)) std::putchar(c);
    if (search_depth > 3) {
        // blanks then backspaces wipe what a longer earlier line left
        std::printf("          ");
        std::printf("\b\b\b\b\b\b\b\b\b\b");
        std::printf(" [%d/%d]", currmove_number, legal_moves);
    }
    // Returning to the line's start without a newline lets the next status line overwrite this
    // one.
    std::printf("\r");
    std::fflush(stdout);
}

void showtime(double x) {
    if (x < 59.0) {
        std::printf("%7.2f", x);
        return;
    }
    // The fraction is dropped: 65.7 becomes 65 and prints as 1:05, the second format supplying the
    // zero.
    const int s = static_cast<int>(x);
    if (s % 60 > 9)
        std::printf("%4d:%2d", s / 60, s % 60);
    else
        std::printf("%4d:0%1d", s / 60, s % 60);
}
