#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/captures.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "console/console.h"
#include "console/help.h"
#include "console/play.h"
#include "console/suite.h"
#include "eval/eval.h"
#include "eval/console_see.h"
#include "position/tables.h"
#include "search/engine.h"
#include "search/state.h"
#include "text/display.h"
#include "text/output.h"

namespace {

// A key as the type its print format expects.
unsigned long long as_ull(uint64_t v) { return static_cast<unsigned long long>(v); }

// Takes back the last move made on the console position, then shows the board.
void cmd_undo(position* pos, const char*) {
    if (pos->stack_ply > 0) undomove(pos);
    output_board(pos);
}

// Shows the board.
void cmd_disp(position* pos, const char*) { output_board(pos); }

// Lists the legal moves in short piece-letter notation.
void cmd_show(position* pos, const char*) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(pos, list);
    std::printf("\n%d legal moves: ", n);
    print_move_list(*pos, list, n);
}

// Lists the capture list of the quiescence search.
void cmd_cap(position* pos, const char*) {
    move_entry list[MAX_MOVES];
    const int n = makepseudocaptures(pos, list);
    std::printf("\n%d pseudo legal moves: ", n);
    print_move_list(*pos, list, n);
}

// Prints the static evaluation; the running balance is taken as it stands.
// The "evalnega: " label keeps the original output.
void cmd_eval(position* pos, const char*) { std::printf("\nevalnega: %2.2f", static_cast<double>(classic_eval(pos))); }

// Prints the exchange estimate of the square e4 against e2.
void cmd_se(position* pos, const char*) { std::printf("\nsee(e4): %d\n", console_see(pos, 85, 65)); }

// Prints the piece values, Black's with the sign turned.
void cmd_values(position*, const char*) {
    std::printf("\nPiece values:");
    std::printf("\nwhite pawn: %d", value_piece[PAWN + 7]);
    std::printf("\nwhite knight: %d", value_piece[KNIGHT + 7]);
    std::printf("\nwhite bishop: %d", value_piece[BISHOP + 7]);
    std::printf("\nwhite rook: %d", value_piece[ROOK + 7]);
    std::printf("\nwhite queen: %d", value_piece[QUEEN + 7]);
    std::printf("\nblack queen: %d", -value_piece[-QUEEN + 7]);
    std::printf("\nblack rook: %d", -value_piece[-ROOK + 7]);
    std::printf("\nblack bishop: %d", -value_piece[-BISHOP + 7]);
    std::printf("\nblack knight: %d", -value_piece[-KNIGHT + 7]);
    std::printf("\nblack pawn: %d", -value_piece[-PAWN + 7]);
}

// Prints the raw piece-value table with its indexes (entry i is code i - 7).
void cmd_value(position*, const char*) {
    for (int i = 0; i <= 13; ++i) std::printf("\nvalue_piece[%i: %d]\n", i, value_piece[i]);
}

// Prints all 15 entries of the piece-value table.
void cmd_testsort(position*, const char*) {
    for (int i = 0; i <= 14; ++i) std::printf("\nvalue_piece[%d]", value_piece[i]);
    std::printf("\n");
}

// Prints a sample of the key tables: kinds 1 to 5 of both colours on a8,
// and the side-to-move key.
void cmd_hash(position*, const char*) {
    bool first = true;
    for (int kind = 1; kind <= 5; ++kind)
        for (int colour = 0; colour <= 1; ++colour) {
            std::printf("%shashkey[%d][%d][21]: %llu", first ? "" : "\n", colour, kind,
                        as_ull(hashkeys[colour][kind][21]));
            first = false;
        }
    std::printf("\nhashkey_side: %llu", as_ull(hash_side));
    std::printf("\n");
}

// Dumps the fields of the console position.
void cmd_info(position* pos, const char*) {
    const int* count = pos->piece_count;
    std::printf("info board-data:");
    std::printf("\nply: %d", pos->stack_ply);
    std::printf("\nfifty: %d", pos->fifty);
    std::printf("\ncolor: %d", pos->color);
    std::printf("\nmoved: [K:%d,k:%d,RL:%d,RR:%d,rL:%d,rR:%d]", pos->w_no_castling, pos->b_no_castling,
                pos->w_short_rook_moved, pos->w_long_rook_moved, pos->b_short_rook_moved, pos->b_long_rook_moved);
    std::printf("\npos. kings: w-k:%d, b-k:%d", pos->w_king, pos->b_king);
    std::printf("\nmaterial: %d", pos->material);
    std::printf("\nep-field: %d, ", pos->ep_square);
    std::printf("\nhash-key: %llu", as_ull(pos->hash_key));
    // the counts are indexed by code + 5
    std::printf("\n\npiece count: ");
    std::printf("w-p: %d, b-p: %d\n", count[PAWN + 5], count[-PAWN + 5]);
    std::printf("w-n: %d, b-n: %d\n", count[KNIGHT + 5], count[-KNIGHT + 5]);
    std::printf("w-b: %d, b-b: %d\n", count[BISHOP + 5], count[-BISHOP + 5]);
    std::printf("w-r: %d, b-r: %d\n", count[ROOK + 5], count[-ROOK + 5]);
    std::printf("w-q: %d, b-q: %d\n", count[QUEEN + 5], count[-QUEEN + 5]);
    // the piece list, White's slots and then Black's
    std::printf("\nwhite pieces: ");
    for (int s = W_FIRST_SLOT; s <= W_LAST_SLOT; ++s) std::printf("%4d", s);
    std::printf("\n");
    for (int s = W_FIRST_SLOT; s <= W_LAST_SLOT; ++s) std::printf("-%2d-", pos->piece_list[s]);
    std::printf("\nblack pieces: ");
    for (int s = B_FIRST_SLOT; s <= B_LAST_SLOT; ++s) std::printf("%4d", s);
    std::printf("\n");
    for (int s = B_FIRST_SLOT; s <= B_LAST_SLOT; ++s) std::printf("-%2d-", pos->piece_list[s]);
    // the slot of every square, rank 8 first
    std::printf("\n\nslot-adress:");
    for (int rank = 8; rank >= 1; --rank) {
        std::printf("\n %d  ", rank);
        for (int file = 1; file <= 8; ++file) std::printf("%3d", pos->slot[sq_of(file, rank)]);
    }
    std::printf("\n\n     A  B  C  D  E  F  G  H");
}

// Dumps the undo stack: the moves made since the set-up with their keys.
void cmd_stack(position* pos, const char*) {
    std::printf("\ncurrent key: %llu\n", as_ull(pos->hash_key));
    for (int i = 0; i <= pos->stack_ply; ++i) {
        std::printf("\n[%d ", i);
        if (i == 0) {
            std::printf("i.p.");
        } else {
            write_square(stdout, pos->record[i].from);
            write_square(stdout, pos->record[i].to);
        }
        std::printf("]");
        std::printf(", hashkey: %llu", as_ull(pos->stack_ply == 0 ? pos->hash_key : pos->record[i].key));
    }
    std::printf("\n");
}

// Prints one piece-list slot: its piece and its square, in the original
// output's layout.
void print_slot(const position* pos, int s) {
    std::printf("\npiece_nr[%2d]-piece[%2d]- field[%2d]", s, pos->board[pos->piece_list[s]], pos->piece_list[s]);
}

// Lists every piece-list slot; slot 0 is the unused one (square 0, border).
void cmd_piece(position* pos, const char*) {
    std::printf("\nwhite pieces: ");
    for (int s = 0; s <= W_LAST_SLOT; ++s) print_slot(pos, s);
    std::printf("\nblack pieces: ");
    for (int s = B_FIRST_SLOT; s <= B_LAST_SLOT; ++s) print_slot(pos, s);
}

// Prints the squares of the slots 1 to 30 and then their pieces.
void cmd_show_piece(position* pos, const char*) {
    std::printf("\n");
    for (int s = W_FIRST_SLOT; s <= B_LAST_SLOT; ++s) std::printf("%d-", pos->piece_list[s]);
    std::printf("\n");
    for (int s = W_FIRST_SLOT; s <= B_LAST_SLOT; ++s) std::printf("%d-", pos->board[pos->piece_list[s]]);
    std::printf("\n");
}

// Prints the version text.
void cmd_ver(position*, const char*) { std::printf("Version: %s", VERSION); }

// Clears the terminal. The escape sequence does what a "cls" or "clear"
// program would, without handing anything to a command interpreter, so the
// command behaves the same on every system and runs no outside program.
void cmd_clear(position*, const char*) { std::printf("\033[2J\033[H"); }

// Prints the list of commands.
void cmd_help(position*, const char*) { print_help(); }

// Runs the perft suite file.
void cmd_testmovegen(position* pos, const char*) { testmovegen(pos); }

}  // namespace

const console_command diagnostic_commands[] = {
    {"undo", cmd_undo},
    {"disp", cmd_disp},
    {"d", cmd_disp},
    {"show", cmd_show},
    {"cap", cmd_cap},
    {"eval", cmd_eval},
    {"se", cmd_se},
    {"values", cmd_values},
    {"value", cmd_value},
    {"testsort", cmd_testsort},
    {"hash", cmd_hash},
    {"info", cmd_info},
    {"stack", cmd_stack},
    {"piece", cmd_piece},
    {"showPiece", cmd_show_piece},
    {"ver", cmd_ver},
    {"clear", cmd_clear},
    {"help", cmd_help},
    {"testmovegen", cmd_testmovegen},
};
const int diagnostic_command_count = sizeof diagnostic_commands / sizeof diagnostic_commands[0];
