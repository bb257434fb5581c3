/*
 * Turns board squares and moves into coordinate text, and typed text back into a legal move. The
 * string builders do the work and the stream writers print what those return, so both forms agree.
 * Input is never turned into a move directly: it only selects an entry from the generated legal
 * moves, which keeps the generator's own kind and capture data.
 */
#include "text/output.h"

#include "board/movegen.h"

namespace {

// The rank digit belongs to the eight rows of playing squares only (21-28 ... 91-98).
bool on_board_rank(int sq) { return sq >= 21 && sq <= 98 && sq % 10 >= 1 && sq % 10 <= 8; }
bool on_board_file(int sq) { return sq % 10 >= 1 && sq % 10 <= 8; }
char file_char(int sq) { return static_cast<char>('a' + sq % 10 - 1); }
// Rows run down from rank 8 at row 2 to rank 1 at row 9: square 65 has column 5 and row 6, giving
// "e" and 10 - 6 = "4".
char rank_char(int sq) { return static_cast<char>('0' + 10 - sq / 10); }

}  // namespace

// Kinds 7 to 10 are White's and 17 to 20 Black's, which is why promotion_text can tell the side by
// type < 17.
char promotion_letter(int type) {
    switch (type) {
        case 7: case 17: return 'q';
        case 8: case 18: return 'r';
        case 9: case 19: return 'b';
        case 10: case 20: return 'n';
        default: return 0;
    }
}

std::string square_text(int sq) {
    std::string text;
    if (on_board_file(sq)) text += file_char(sq);
    if (on_board_rank(sq)) text += rank_char(sq);
    return text;
}

void write_square(FILE* out, int sq) { std::fputs(square_text(sq).c_str(), out); }

std::string promotion_text(int type, promotion_mark mark) {
    const char c = promotion_letter(type);
    if (c == 0) return "";
    // White's pieces are upper case on the console
    const char console = type < 17 ? static_cast<char>(c - 'a' + 'A') : c;
    switch (mark) {
        case promotion_mark::none: return "";
        case promotion_mark::letter: return std::string(1, c);
        case promotion_mark::console_letter: return std::string(1, console);
        case promotion_mark::console_suffix: return std::string{'=', console};
    }
    return "";
}

void write_promotion(FILE* out, int type, promotion_mark mark) {
    std::fputs(promotion_text(type, mark).c_str(), out);
}

std::string move_text(const move_entry& m, promotion_mark mark) {
    return square_text(m.from) + square_text(m.to) + promotion_text(m.type, mark);
}

void write_move(FILE* out, const move_entry& m, promotion_mark mark) { std::fputs(move_text(m, mark).c_str(), out); }

void print_piece(int code) { std::printf("%s", piece_text[piece_text_index(code)]); }

std::optional<move_entry> scan_input(const char* text, position pos) {
    move_entry list[MAX_MOVES];
    const int n = generate_legal_moves(&pos, list);
    if (n == 0) return std::nullopt;
    // The tests run left to right and stop at the first failure, so text shorter than four
    // characters ends at its terminator and nothing behind it is read.
    if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8' || text[2] < 'a' ||
        text[2] > 'h' || text[3] < '1' || text[3] > '8')
        return std::nullopt;
    const int from = sq_of(text[0] - 'a' + 1, text[1] - '0');
    const int to = sq_of(text[2] - 'a' + 1, text[3] - '0');
    int k = 0;
    // Anything but R, B or N, including the end of the text, means the queen, so "e7e8" promotes
    // to a queen.
    switch (text[4]) {
        case 'R': case 'r': k = 1; break;
        case 'B': case 'b': k = 2; break;
        case 'N': case 'n': k = 3; break;
        default: k = 0; break;
    }
    for (int i = 0; i < n; ++i) {
        if (list[i].from != from || list[i].to != to) continue;
        // The four promotions of a pawn move stand together (queen, rook,
        // bishop, knight), so the letter picks one of them. Behind any other
        // move a letter is ignored: it must never select a different move.
        if (list[i].type <= MV_EP) return list[i];
        // The first match is the queen's entry: with i = 12, "e7e8n" has k = 3 and takes entry 15.
        // The bound keeps the index inside the generated moves.
        if (i + k < n) return list[i + k];
        return std::nullopt;
    }
    return std::nullopt;
}
