#include "eval/eval.h"

#include <cstdlib>

#include "position/tables.h"

namespace {

// Squares the shelter terms look at, named from White's side; Black's are
// their rank mirrors (relative_square).
// clang-format off
enum : int {
    A3 = 71, B3 = 72, G3 = 77, H3 = 78,
    A2 = 81, B2 = 82, C2 = 83, F2 = 86, G2 = 87, H2 = 88,
    A1 = 91, B1 = 92, C1 = 93, D1 = 94, F1 = 96, G1 = 97, H1 = 98,
};
// clang-format on

// The board row of a square as colour Us counts it: 2 on its promotion rank,
// 8 on its pawns' start rank.
template <int Us>
int relative_row(int sq) {
    return Us == WHITE ? sq / 10 : 11 - sq / 10;
}

// Rough attacking strength of colour Us's pieces.
template <int Us>
int weighted_material(const position* pos) {
    const int* c = pos->piece_count + 5;
    return 9 * c[QUEEN * Us] + 5 * c[ROOK * Us] + 3 * (c[BISHOP * Us] + c[KNIGHT * Us]) + c[PAWN * Us];
}

// King shelter and rook-connection bonus of colour Us, positive for Us.
template <int Us>
int shelter(const position* pos) {
    const int* b = pos->board;
    const int k = Us == WHITE ? pos->w_king : pos->b_king;
    const auto king_on = [k](int sq) { return k == relative_square<Us>(sq); };
    const auto has = [b](int code, int sq) { return b[relative_square<Us>(sq)] == code * Us; };
    const auto pawn_on = [&has](int sq) { return has(PAWN, sq); };
    bool covered = false;
    if (king_on(G1) || king_on(H1))
        covered = (pawn_on(G2) && (pawn_on(H2) || pawn_on(H3))) || (pawn_on(F2) && pawn_on(G3) && pawn_on(H2));
    else if (king_on(A1) || king_on(B1))
        covered = (pawn_on(B2) && (pawn_on(A2) || pawn_on(A3))) || (pawn_on(C2) && pawn_on(B3) && pawn_on(A2));
    int g = 0;
    if (king_on(G1) && has(ROOK, F1)) g += 30;
    if (king_on(C1) && has(ROOK, D1)) g += 20;
    if (covered) g += 80;
    return g;
}

// 900 for every pawn of colour Us that the lone enemy king cannot catch.
template <int Us>
int runners(const position* pos) {
    constexpr int Them = -Us;
    constexpr bool W = Us == WHITE;
    constexpr int first = W ? W_FIRST_SLOT : B_FIRST_SLOT, last = W ? W_LAST_SLOT : B_LAST_SLOT;
    const int their_king = W ? pos->b_king : pos->w_king;
    const int u = pos->color == Them ? 1 : 0;
    const int dr = relative_row<Us>(their_king) - 2;
    int g = 0;
    for (int slot = first; slot <= last; ++slot) {
        const int s = pos->piece_list[slot];
        if (pos->board[s] != PAWN * Us) continue;
        // moves to the promotion rank; the double step saves one from the start rank
        const int row = relative_row<Us>(s);
        const int t = (row == 8 ? 5 : row - 2) + u;
        const int df = std::abs(their_king % 10 - s % 10);
        if (dr > t || df > t) g += 900;
    }
    return g;
}

// Colour Us's king shelter, positive for Us; it matters only while the
// opponent can still attack.
template <int Us>
int shelter_term(const position* pos) {
    constexpr int Them = -Us;
    return weighted_material<Them>(pos) > 14 ? shelter<Us>(pos) : 0;
}

}  // namespace

// Adds king shelter and pawn-race knowledge to the running material balance.
int classic_eval(const position* pos) {
    const int* c = pos->piece_count + 5;
    int g = shelter_term<WHITE>(pos) - shelter_term<BLACK>(pos);

    // pawn races against a lone king when no pieces are left
    const bool pieces_left =
        (c[KNIGHT] | c[BISHOP] | c[ROOK] | c[QUEEN] | c[-KNIGHT] | c[-BISHOP] | c[-ROOK] | c[-QUEEN]) != 0;
    if (!pieces_left) {
        if (c[-PAWN] == 0)
            g += runners<WHITE>(pos);
        else if (c[PAWN] == 0)
            g -= runners<BLACK>(pos);
    }

    return (g + pos->material) * pos->color;
}
