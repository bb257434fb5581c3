#include "text/output.h"

#include "board/movegen.h"

namespace {

// The rank digit belongs to the eight rows of playing squares only (21-28 ... 91-98).
bool on_board_rank(int sq) { return sq >= 21 && sq <= 98 && sq % 10 >= 1 && sq % 10 <= 8; }
bool on_board_file(int sq) { return sq % 10 >= 1 && sq % 10 <= 8; }
char file_char(int sq) { return static_cast<char>('a' + sq % 10 - 1); }
char rank_char(int sq) { return static_cast<char>('0' + 10 - sq / 10); }

}  // namespace

char promotion_letter(int type) {
    switch (type) {
        case 7: case 17: return 'q';
        case 8: case 18: return 'r';
        case 9: case 19: return 'b';
        case 10: case 20: return 'n';
        default: return 0;
    }
}

void print_square(int sq) { std::printf("%c%c", file_char(sq), rank_char(sq)); }

const char* square_text(int sq) {
    static char text[3];
    text[0] = file_char(sq);
    text[1] = rank_char(sq);
    text[2] = '\0';
    return text;
}

void write_square(int sq, FILE* out) {
    if (on_board_file(sq)) std::fputc(file_char(sq), out);
    if (on_board_rank(sq)) std::fputc(rank_char(sq), out);
}

void print_square_chars(int sq) { write_square(sq, stdout); }

void print_square_rank_number(int sq) { std::printf("%c%d", file_char(sq), 10 - sq / 10); }

char console_promotion_letter(int type) {
    const char c = promotion_letter(type);
    return c != 0 && type < 17 ? static_cast<char>(c - 'a' + 'A') : c;
}

void promotion(int type) {
    const char c = promotion_letter(type);
    if (c != 0) std::printf("=%c", console_promotion_letter(type));
    std::fflush(stdout);
}

void write_promotion_letter(int type, FILE* out) {
    const char c = promotion_letter(type);
    if (c != 0) std::fputc(c, out);
    std::fflush(out);
}

void print_promotion_letter(int type) { write_promotion_letter(type, stdout); }

void print_piece(int code) { std::printf("%s", piece_text[piece_text_index(code)]); }

int scan_input(const char* text, position pos) {
    const int n = generate_legal_moves(&pos, scan_list);
    if (n == 0) return -1;
    if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8' || text[2] < 'a' ||
        text[2] > 'h' || text[3] < '1' || text[3] > '8')
        return -1;
    const int from = sq_of(text[0] - 'a' + 1, text[1] - '0');
    const int to = sq_of(text[2] - 'a' + 1, text[3] - '0');
    int k = 0;
    switch (text[4]) {
        case 'R': case 'r': k = 1; break;
        case 'B': case 'b': k = 2; break;
        case 'N': case 'n': k = 3; break;
        default: k = 0; break;
    }
    for (int i = 0; i < n; ++i) {
        if (scan_list[i].from != from || scan_list[i].to != to) continue;
        // The four promotions of a pawn move stand together (queen, rook,
        // bishop, knight), so the letter picks one of them. Behind any other
        // move a letter is ignored: it must never select a different move.
        if (scan_list[i].type <= MV_EP) return i;
        return i + k < n ? i + k : -1;
    }
    return -1;
}
