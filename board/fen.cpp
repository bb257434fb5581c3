#include "board/fen.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "board/attack.h"
#include "board/bitboard.h"
#include "board/hash.h"
#include "board/movegen.h"
#include "io/words.h"

namespace {

// Counters read from a FEN saturate here instead of overflowing.
constexpr int NUMBER_CAP = FEN_NUMBER_CAP;
// The reader looks at this many characters of a text at most (after a
// leading word such as "setboard"); what stands further in is not read.
constexpr size_t FEN_TEXT_CHARS = 142;

// Everything the reader sets, gathered before anything is committed.
struct fen_work {
    int board[120];
    int color = 1;
    int w_no_castling = 1, b_no_castling = 1;
    int w_short = 1, w_long = 1, b_short = 1, b_long = 1;
    int rooks[4] = {91, 98, 21, 28};
    int ep = 0;
    int fifty = 0;
    int move_number = 0;
    int w_king = 0, b_king = 0;
    int w_kings = 0, b_kings = 0;
    bool chess960 = false;  // the castling letters of Chess960 are read
};

bool is_blank(char c) { return c == ' '; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The place the reader has got to in the text; a character past the text's
// end reads as '\0', which no field takes.
struct fen_cursor {
    std::string_view text;
    size_t at = 0;

    char peek(size_t ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
    void skip(size_t n = 1) { at = std::min(text.size(), at + n); }
    bool ended() const { return at >= text.size(); }
};

// Reads a run of decimal digits, saturating at NUMBER_CAP.
int read_number(fen_cursor& s) {
    int v = 0;
    while (is_digit(s.peek())) {
        v = io::append_digit(v, s.peek() - '0', NUMBER_CAP);
        s.skip();
    }
    return v;
}

// Piece placement, up to and including the character that carried the
// square past h1 (or the end of the text).
void read_placement(fen_work& w, fen_cursor& s) {
    int square = 21, rank_counter = 10;
    for (int count = 0; count < 100 && square <= 98 && !s.ended(); ++count, s.skip()) {
        const char c = s.peek();
        int code = 0;
        switch (c) {
            case 'K': code = 6; break;
            case 'Q': code = 5; break;
            case 'R': code = 4; break;
            case 'B': code = 3; break;
            case 'N': code = 2; break;
            case 'P': code = 1; break;
            case 'k': code = -6; break;
            case 'q': code = -5; break;
            case 'r': code = -4; break;
            case 'b': code = -3; break;
            case 'n': code = -2; break;
            case 'p': code = -1; break;
            default: break;
        }
        if (code != 0) {
            w.board[square] = code;
            ++square;
        } else if (is_digit(c)) {
            square += c - '0';
        } else if (c == '/') {
            square = rank_counter + 21;
            rank_counter += 10;
        }
        while (square <= 98 && board[square] == BORDER) ++square;
    }
}

// The outermost rook of a colour on one side of its king, walking from the
// corner `first` towards the king; 0 for none.
int outermost_rook(const fen_work& w, int first, int step, int king, int rook) {
    for (int sq = first; sq != king && w.board[sq] != BORDER; sq += step)
        if (w.board[sq] == rook) return sq;
    return 0;
}

// One castling letter under the Chess960 rules. K, Q, k and q name the
// outermost rook of that colour on that side of the king, as GUIs that write
// X-FEN mean them (the start position read this way castles with its corner
// rooks); a file letter, Shredder-FEN's way, names the file of a castling
// rook on that colour's back rank. A rook on the g- or h-file, or beyond the
// king from the c-file on, castles on the king side.
void castling_letter_960(fen_work& w, char c) {
    const bool white = c >= 'A' && c <= 'Z';
    const int king = white ? w.w_king : w.b_king;
    const bool home = white ? king >= 91 && king <= 98 : king >= 21 && king <= 28;
    const int rook = white ? 4 : -4;
    const int corner = white ? 91 : 21;
    int sq = 0;
    bool king_side = false;
    if (c == 'K' || c == 'k') {
        king_side = true;
        sq = home ? outermost_rook(w, corner + 7, -1, king, rook) : 0;
    } else if (c == 'Q' || c == 'q') {
        sq = home ? outermost_rook(w, corner, 1, king, rook) : 0;
    } else {
        const int file = c - (white ? 'A' : 'a');
        if (file < 0 || file > 7) return;
        sq = corner + file;
        king_side = file >= 6 || (file >= 2 && king < sq);
    }
    (white ? w.w_no_castling : w.b_no_castling) = 0;
    if (king_side) {
        (white ? w.w_short : w.b_short) = 0;
        w.rooks[white ? 1 : 3] = sq;
    } else {
        (white ? w.w_long : w.b_long) = 0;
        w.rooks[white ? 0 : 2] = sq;
    }
}

// Castling letters: KQkq in this order; with Chess960 on, in any order, and
// mixed with the files of the castling rooks as GUIs write them ("HAha",
// "QKqk", "BHbg").
void read_castling(fen_work& w, fen_cursor& s) {
    while (is_blank(s.peek())) s.skip();
    if (w.chess960) {
        for (int& r : w.rooks) r = 0;
        for (; !s.ended() && !is_blank(s.peek()); s.skip()) castling_letter_960(w, s.peek());
        return;
    }
    if (s.peek() == 'K') { w.w_no_castling = 0; w.w_short = 0; w.rooks[1] = 98; s.skip(); }
    if (s.peek() == 'Q') { w.w_no_castling = 0; w.w_long = 0; w.rooks[0] = 91; s.skip(); }
    if (s.peek() == 'k') { w.b_no_castling = 0; w.b_short = 0; w.rooks[3] = 28; s.skip(); }
    if (s.peek() == 'q') { w.b_no_castling = 0; w.b_long = 0; w.rooks[2] = 21; s.skip(); }
}

// En-passant field, halfmove clock and move number.
void read_counters(fen_work& w, fen_cursor& s) {
    auto skip_blanks_and_dashes = [&s] { while (is_blank(s.peek()) || s.peek() == '-') s.skip(); };
    skip_blanks_and_dashes();
    if (s.peek() >= 'a' && s.peek() <= 'h') {
        const int file = s.peek() - 'a' + 1;
        if (s.peek(1) == '3' || s.peek(1) == '6') {
            w.ep = sq_of(file, s.peek(1) - '0');
            s.skip(2);
        } else if (is_blank(s.peek(1))) {
            w.ep = sq_of(file, w.color == 1 ? 6 : 3);
            s.skip();
        }
    }
    skip_blanks_and_dashes();
    if (is_digit(s.peek())) {
        w.fifty = read_number(s);
        s.skip();
        skip_blanks_and_dashes();
    }
    w.move_number = read_number(s);
}

// Drops castling rights that the board contradicts: the king must stand on
// the square the right starts from and the rook on its square, on the right
// side of the king. A side left without any rook right loses the king right.
void check_castling(fen_work& w) {
    const int* b = w.board;
    if (w.chess960) {
        const bool wk_home = w.w_king >= 91 && w.w_king <= 98;
        const bool bk_home = w.b_king >= 21 && w.b_king <= 28;
        if (w.w_short == 0 && !(wk_home && b[w.rooks[1]] == 4 && w.rooks[1] > w.w_king)) w.w_short = 1;
        if (w.w_long == 0 && !(wk_home && b[w.rooks[0]] == 4 && w.rooks[0] < w.w_king)) w.w_long = 1;
        if (w.b_short == 0 && !(bk_home && b[w.rooks[3]] == -4 && w.rooks[3] > w.b_king)) w.b_short = 1;
        if (w.b_long == 0 && !(bk_home && b[w.rooks[2]] == -4 && w.rooks[2] < w.b_king)) w.b_long = 1;
    } else {
        if (w.w_short == 0 && !(w.w_king == 95 && b[98] == 4)) w.w_short = 1;
        if (w.w_long == 0 && !(w.w_king == 95 && b[91] == 4)) w.w_long = 1;
        if (w.b_short == 0 && !(w.b_king == 25 && b[28] == -4)) w.b_short = 1;
        if (w.b_long == 0 && !(w.b_king == 25 && b[21] == -4)) w.b_long = 1;
    }
    if (w.w_short == 1 && w.w_long == 1) w.w_no_castling = 1;
    if (w.b_short == 1 && w.b_long == 1) w.b_no_castling = 1;
}

// Keeps an en-passant square only where a pawn can just have crossed it with a
// double step: the square and the one the pawn came from are empty, and the
// pawn stands in front of it.
void check_en_passant(fen_work& w) {
    const int ep = w.ep;
    if (ep == 0) return;
    const int* b = w.board;
    const bool ok = w.color == 1 ? (ep >= 41 && ep <= 48 && b[ep] == 0 && b[ep - 10] == 0 && b[ep + 10] == -1)
                                 : (ep >= 71 && ep <= 78 && b[ep] == 0 && b[ep + 10] == 0 && b[ep - 10] == 1);
    if (!ok) w.ep = 0;
}

// Fills the slots of one colour: pawns from its first slot, the other pieces
// from its eighth, in ascending square order; pieces that do not fit their
// part take the lowest free slot of the colour's range.
void assign_slots(position* p, int colour) {
    const int first = colour == 1 ? W_FIRST_SLOT : B_FIRST_SLOT;
    const int last = first + 14;
    int next_pawn = first, next_piece = first + 8;
    int overflow[16];
    int n_overflow = 0;
    auto place = [p](int slot, int sq) {
        p->piece_list[slot] = sq;
        p->slot[sq] = slot;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int sq = 21; sq <= 98; ++sq) {
            const int code = p->board[sq] * colour;
            if (code < 1 || code > 5 || (pass == 0) != (code == 1)) continue;
            int& next = pass == 0 ? next_pawn : next_piece;
            const int limit = pass == 0 ? first + 7 : last;
            if (next <= limit) place(next++, sq);
            else overflow[n_overflow++] = sq;
        }
    }
    for (int i = 0, slot = first; i < n_overflow; ++i) {
        while (p->piece_list[slot] != 0) ++slot;
        place(slot, overflow[i]);
    }
}

// The text the reader looks at: a leading word such as "setboard" is
// skipped, never past the text's end, and the rest is cut at FEN_TEXT_CHARS.
std::string_view fen_text(const char* text) {
    if (text[0] == 's')
        for (int i = 0; i < 8 && *text != '\0'; ++i) ++text;
    return std::string_view(text).substr(0, FEN_TEXT_CHARS);
}

// Reads the fields into w, taking what it recognises and keeping defaults for
// the rest; it refuses nothing.
void parse_fen(fen_work& w, std::string_view text) {
    std::memcpy(w.board, board, sizeof w.board);
    fen_cursor s{text};
    read_placement(w, s);
    for (int sq = 21; sq <= 98; ++sq) {
        if (w.board[sq] == 6) { ++w.w_kings; w.w_king = sq; }
        if (w.board[sq] == -6) { ++w.b_kings; w.b_king = sq; }
    }
    while (is_blank(s.peek())) s.skip();
    if (s.peek() == 'w') { w.color = 1; s.skip(); }
    else if (s.peek() == 'b') { w.color = -1; s.skip(); }
    read_castling(w, s);
    read_counters(w, s);
}

// Why the position read cannot be held in a record, or FEN_OK.
fen_result refusal(const fen_work& w) {
    if (w.w_kings == 0) return FEN_NO_WHITE_KING;
    if (w.b_kings == 0) return FEN_NO_BLACK_KING;
    if (w.w_kings > 1) return FEN_TWO_WHITE_KINGS;
    if (w.b_kings > 1) return FEN_TWO_BLACK_KINGS;
    int w_count = 0, b_count = 0;
    for (int sq = 21; sq <= 98; ++sq) {
        const int code = w.board[sq];
        if (code >= 1 && code <= 5) ++w_count;
        if (code <= -1 && code >= -5) ++b_count;
    }
    if (w_count > 15) return FEN_TOO_MANY_WHITE;
    if (b_count > 15) return FEN_TOO_MANY_BLACK;
    const bool other_in_check = w.color == 1 ? attacked_by<WHITE>(w.board, w.b_king)
                                             : attacked_by<BLACK>(w.board, w.w_king);
    if (other_in_check) return FEN_SIDE_NOT_TO_MOVE_IN_CHECK;
    return FEN_OK;
}

// Sets up p from a position that was read and accepted: the board, the
// fields, the piece lists, the square sets and the key.
void commit(position* p, const fen_work& w) {
    std::memcpy(p->board, w.board, sizeof p->board);
    std::memset(p->piece_count, 0, sizeof p->piece_count);
    std::memset(p->slot, 0, sizeof p->slot);
    std::memset(p->piece_list, 0, sizeof p->piece_list);
    p->color = w.color;
    p->w_king = w.w_king;
    p->b_king = w.b_king;
    p->w_no_castling = w.w_no_castling;
    p->b_no_castling = w.b_no_castling;
    p->w_short_rook_moved = w.w_short;
    p->w_long_rook_moved = w.w_long;
    p->b_short_rook_moved = w.b_short;
    p->b_long_rook_moved = w.b_long;
    p->ep_square = w.ep;
    p->fifty = w.fifty;
    p->stack_ply = 0;
    if (w.move_number == 0) p->halfmove_nr = w.color == 1 ? 1 : 2;
    else p->halfmove_nr = w.color == 1 ? 2 * w.move_number - 1 : 2 * w.move_number;
    std::memcpy(p->castle_rooks, w.rooks, sizeof p->castle_rooks);
    if (w.w_no_castling == 0) p->castle_kings[0] = w.w_king;
    if (w.b_no_castling == 0) p->castle_kings[1] = w.b_king;
    p->ply = 0;

    for (int sq = 21; sq <= 98; ++sq) {
        const int code = p->board[sq];
        if (code >= -5 && code <= 5 && code != 0) p->piece_count[code + 5] += 1;
    }
    assign_slots(p, 1);
    assign_slots(p, -1);
    bb::set_bitboards(p);
    compute_hash_key(p);
}

}  // namespace

int fenread(position* p, const char* text) {
    fen_work w;
    w.chess960 = p->chess960 != 0;
    parse_fen(w, fen_text(text));
    // positions the record cannot hold are refused before anything changes
    if (const fen_result refused = refusal(w); refused != FEN_OK) return refused;
    check_castling(w);
    check_en_passant(w);
    commit(p, w);
    return FEN_OK;
}

const char* fen_error_text(int result) {
    switch (result) {
        case FEN_OK: return "";
        case FEN_NO_WHITE_KING: return "White has no king";
        case FEN_NO_BLACK_KING: return "Black has no king";
        case FEN_TWO_WHITE_KINGS: return "White has more than one king";
        case FEN_TWO_BLACK_KINGS: return "Black has more than one king";
        case FEN_TOO_MANY_WHITE: return "White has more than 15 pieces besides the king";
        case FEN_TOO_MANY_BLACK: return "Black has more than 15 pieces besides the king";
        case FEN_SIDE_NOT_TO_MOVE_IN_CHECK: return "the side not to move is in check";
        default: return "unknown reason";
    }
}

void fenwrite(const position* p, char* out) {
    static const char letters[] = "kqrbnp.PNBRQK";
    const int* b = p->board;
    char* o = out;
    for (int sq = 21; sq <= 98;) {
        const int code = b[sq];
        if (code == BORDER) {
            *o++ = '/';
            sq += 2;
        } else if (code == 0) {
            int run = 0;
            while (b[sq] == 0) { ++run; ++sq; }
            *o++ = static_cast<char>('0' + run);
        } else {
            *o++ = letters[code + 6];
            ++sq;
        }
    }
    *o++ = ' ';
    *o++ = p->color == 1 ? 'w' : 'b';
    *o++ = ' ';
    const char* start = o;
    if (p->w_no_castling == 0 && p->w_short_rook_moved == 0 && p->w_king == 95 && b[98] == 4) *o++ = 'K';
    if (p->w_no_castling == 0 && p->w_long_rook_moved == 0 && p->w_king == 95 && b[91] == 4) *o++ = 'Q';
    if (p->b_no_castling == 0 && p->b_short_rook_moved == 0 && p->b_king == 25 && b[28] == -4) *o++ = 'k';
    if (p->b_no_castling == 0 && p->b_long_rook_moved == 0 && p->b_king == 25 && b[21] == -4) *o++ = 'q';
    if (o == start) *o++ = '-';
    *o++ = ' ';
    const int ep = p->ep_square;
    if (ep == 0) {
        *o++ = '-';
    } else if ((ep >= 71 && ep <= 78) || (ep >= 41 && ep <= 48)) {
        *o++ = static_cast<char>('a' + ep % 10 - 1);
        *o++ = static_cast<char>('0' + 10 - ep / 10);
    }
    *o++ = ' ';
    *o = '\0';
}
