#include "text/display.h"

#include "board/attack.h"
#include "board/makemove.h"
#include "text/output.h"

// Prints the diagram, then the side to move with the move number counted
// from the set-up, the castling rights and the en-passant square.
void output_board(const position* pos) {
    for (int rank = 8; rank >= 1; --rank) {
        std::printf("\n %d  ", rank);
        for (int file = 1; file <= 8; ++file) std::printf(" %c ", pieces[pos->board[sq_of(file, rank)] + 6]);
    }
    std::printf("\n\n     A  B  C  D  E  F  G  H\n");
    if (pos->color == 1)
        std::printf("\nmove: %d, turn: white\n", (pos->stack_ply + 2) / 2);
    else
        std::printf("\nmove: %d, turn: black\n", (pos->stack_ply + 1) / 2);
    std::printf("castling: ");
    if (pos->w_no_castling == 0) {
        if (pos->w_short_rook_moved == 0) std::putchar('K');
        if (pos->w_long_rook_moved == 0) std::putchar('Q');
    }
    if (pos->b_no_castling == 0) {
        if (pos->b_short_rook_moved == 0) std::putchar('k');
        if (pos->b_long_rook_moved == 0) std::putchar('q');
    }
    if (pos->ep_square != 0) {
        std::printf(", ep-file: ");
        write_square(stdout, pos->ep_square);
        std::printf("\n");
    } else {
        std::printf(", ep-file: - \n");
    }
}

// Each move is made on the private copy to find its check and mate marks, and
// taken back before the next. However long the list, the copy needs only one
// undo-stack entry above the position's own moves, the one at stack_ply + 1;
// nothing here checks for it: the callers' game-length limit (MAX_GAME_PLY)
// is what leaves that room.
void print_move_list(position pos, const move_entry* list, int n) {
    std::printf("\n");
    for (int i = 0; i < n; ++i) {
        const move_entry& m = list[i];
        const int p = pos.board[m.from];
        const int t = pos.board[m.to];
        if (p != 1 && p != -1) {
            print_piece(p);
            if (t != 0) std::putchar('x');
        } else if (t != 0) {
            write_square(stdout, m.from);
            std::putchar('x');
        }
        write_promotion(stdout, m.type, promotion_mark::console_letter);
        if (m.type == 0 || m.type == 1 || m.captured != 0) write_square(stdout, m.to);
        domove(m, &pos);
        move_entry replies[MAX_MOVES];
        const int r = generate_legal_moves(&pos, replies);
        const bool check = mailbox_in_check(&pos) != 0;
        if (check && r > 0) std::putchar('+');
        else if (check) std::putchar('#');
        else if (r == 0) std::putchar('S');
        undomove(&pos);
        std::putchar(' ');
    }
    std::printf("\n");
}

// Writes the board into the stream with the log's piece glyphs.
void write_log_board(position pos, FILE* out) {
    for (int rank = 8; rank >= 1; --rank) {
        std::fprintf(out, "\n\n%d   ", rank);
        for (int file = 1; file <= 8; ++file)
            std::fprintf(out, "%s", board_piece_text[piece_text_index(pos.board[sq_of(file, rank)])]);
    }
    std::fprintf(out, "\n\n    ");
    for (int file = 0; file < 8; ++file) std::fprintf(out, "%2c ", file_coord[file]);
    std::fprintf(out, "\n\n");
}
