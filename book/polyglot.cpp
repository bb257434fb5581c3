#include "book/polyglot.h"

#include "text/output.h"

namespace {

// Offsets into the random numbers.
constexpr int CASTLE_OFFSET = 768;
constexpr int EP_OFFSET = 772;
constexpr int TURN_OFFSET = 780;

// The format's square number 0..63 (a1 = 0, h8 = 63) of a mailbox square.
inline int book_square(int sq) { return 8 * (rank_of(sq) - 1) + (file_of(sq) - 1); }

// The format's piece kind 0..11: black pawn, white pawn, black knight, ...
inline int book_kind(int code) { return 2 * ((code > 0 ? code : -code) - 1) + (code > 0 ? 1 : 0); }

}  // namespace

uint64_t polyglot_key(const position* pos) {
    uint64_t key = 0;
    for (int rank = 1; rank <= 8; ++rank)
        for (int file = 1; file <= 8; ++file) {
            const int sq = sq_of(file, rank);
            const int code = pos->board[sq];
            if (code == EMPTY || code == BORDER) continue;
            key ^= polyglot_random[64 * book_kind(code) + book_square(sq)];
        }
    if (!pos->w_no_castling && !pos->w_short_rook_moved) key ^= polyglot_random[CASTLE_OFFSET + 0];
    if (!pos->w_no_castling && !pos->w_long_rook_moved) key ^= polyglot_random[CASTLE_OFFSET + 1];
    if (!pos->b_no_castling && !pos->b_short_rook_moved) key ^= polyglot_random[CASTLE_OFFSET + 2];
    if (!pos->b_no_castling && !pos->b_long_rook_moved) key ^= polyglot_random[CASTLE_OFFSET + 3];
    if (pos->ep_square != 0) {
        // the capturing pawns stand one rank nearer their own side than the
        // square passed over
        const int ep = pos->ep_square;
        const int own_pawn = pos->color == WHITE ? PAWN : -PAWN;
        const int beside = pos->color == WHITE ? ep + 10 : ep - 10;
        if (pos->board[beside - 1] == own_pawn || pos->board[beside + 1] == own_pawn)
            key ^= polyglot_random[EP_OFFSET + file_of(ep) - 1];
    }
    if (pos->color == WHITE) key ^= polyglot_random[TURN_OFFSET];
    return key;
}

const move_entry* polyglot_move(position* pos, uint16_t book_move, move_entry* legal) {
    const int to_file = book_move & 7, to_row = (book_move >> 3) & 7;
    const int from_file = (book_move >> 6) & 7, from_row = (book_move >> 9) & 7;
    const int promo = (book_move >> 12) & 7;  // 1 knight, 2 bishop, 3 rook, 4 queen
    if (promo > 4 || (book_move >> 15) != 0) return nullptr;
    const int from = sq_of(from_file + 1, from_row + 1);
    int to = sq_of(to_file + 1, to_row + 1);
    // the king taking its own rook on its start square is castling
    const int king = pos->color == WHITE ? KING : -KING;
    const int rook = pos->color == WHITE ? ROOK : -ROOK;
    const int home = pos->color == WHITE ? sq_of(5, 1) : sq_of(5, 8);
    if (from == home && pos->board[from] == king && pos->board[to] == rook) {
        if (to == home + 3) to = home + 2;
        else if (to == home - 4) to = home - 2;
    }
    // the engine's promotion kinds: queen, rook, bishop, knight from 7 (White) or 17 (Black)
    int type = -1;
    if (promo != 0) type = (pos->color == WHITE ? 7 : 17) + (4 - promo);
    const int n = generate_legal_moves(pos, legal);
    for (int i = 0; i < n; ++i) {
        const move_entry& m = legal[i];
        if (m.from != from || m.to != to) continue;
        const bool is_promotion = m.type >= 7;
        if (promo == 0 ? !is_promotion : m.type == type) return &legal[i];
    }
    return nullptr;
}

std::string polyglot_move_text(uint16_t book_move) {
    move_entry m{};
    m.from = static_cast<int16_t>(sq_of(((book_move >> 6) & 7) + 1, ((book_move >> 9) & 7) + 1));
    m.to = static_cast<int16_t>(sq_of((book_move & 7) + 1, ((book_move >> 3) & 7) + 1));
    // the book's promotion pieces 1 knight .. 4 queen, as kinds whose letter is that piece's
    const int promo = (book_move >> 12) & 7;
    m.type = static_cast<int16_t>(promo >= 1 && promo <= 4 ? MV_PROMO_WQ + 4 - promo : MV_NORMAL);
    return move_text(m);
}
