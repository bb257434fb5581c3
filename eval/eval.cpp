#include "eval/eval.h"

#include <cstdlib>

namespace {

// Squares the shelter and race terms look at.
// clang-format off
enum : int {
    A8 = 21, B8 = 22, C8 = 23, D8 = 24, F8 = 26, G8 = 27, H8 = 28,
    A7 = 31, B7 = 32, C7 = 33, F7 = 36, G7 = 37, H7 = 38,
    A6 = 41, B6 = 42, G6 = 47, H6 = 48,
    A3 = 71, B3 = 72, G3 = 77, H3 = 78,
    A2 = 81, B2 = 82, C2 = 83, F2 = 86, G2 = 87, H2 = 88,
    A1 = 91, B1 = 92, C1 = 93, D1 = 94, F1 = 96, G1 = 97, H1 = 98,
};
// clang-format on

// Rough attacking strength of one colour's pieces (sign 1 White, -1 Black).
int weighted_material(const position* pos, int sign) {
    const int* c = pos->piece_count + 5;
    return 9 * c[QUEEN * sign] + 5 * c[ROOK * sign] + 3 * (c[BISHOP * sign] + c[KNIGHT * sign]) + c[PAWN * sign];
}

// King shelter and rook-connection bonus of White, from White's view.
int white_shelter(const position* pos) {
    const int* b = pos->board;
    const int k = pos->w_king;
    int g = 0;
    bool shelter = false;
    if (k == G1 || k == H1)
        shelter =
            (b[G2] == PAWN && (b[H2] == PAWN || b[H3] == PAWN)) || (b[F2] == PAWN && b[G3] == PAWN && b[H2] == PAWN);
    else if (k == A1 || k == B1)
        shelter =
            (b[B2] == PAWN && (b[A2] == PAWN || b[A3] == PAWN)) || (b[C2] == PAWN && b[B3] == PAWN && b[A2] == PAWN);
    if (k == G1 && b[F1] == ROOK) g += 30;
    if (k == C1 && b[D1] == ROOK) g += 20;
    if (shelter) g += 80;
    return g;
}

// The same for Black, as a positive number for Black.
int black_shelter(const position* pos) {
    const int* b = pos->board;
    const int k = pos->b_king;
    int g = 0;
    bool shelter = false;
    if (k == G8 || k == H8)
        shelter = (b[G7] == -PAWN && (b[H7] == -PAWN || b[H6] == -PAWN)) ||
                  (b[F7] == -PAWN && b[G6] == -PAWN && b[H7] == -PAWN);
    else if (k == A8 || k == B8)
        shelter = (b[B7] == -PAWN && (b[A7] == -PAWN || b[A6] == -PAWN)) ||
                  (b[C7] == -PAWN && b[B6] == -PAWN && b[A7] == -PAWN);
    if (k == G8 && b[F8] == -ROOK) g += 30;
    if (k == C8 && b[D8] == -ROOK) g += 20;
    if (shelter) g += 80;
    return g;
}

// 900 for every White pawn the lone Black king cannot catch.
int white_runners(const position* pos) {
    const int u = pos->color == BLACK ? 1 : 0;
    const int dr = pos->b_king / 10 - 2;
    int g = 0;
    for (int slot = W_FIRST_SLOT; slot <= W_LAST_SLOT; ++slot) {
        const int s = pos->piece_list[slot];
        if (pos->board[s] != PAWN) continue;
        // moves to the eighth rank; the double step saves one from the second
        const int t = (s > 80 ? 5 : s / 10 - 2) + u;
        const int df = std::abs(pos->b_king % 10 - s % 10);
        if (dr > t || df > t) g += 900;
    }
    return g;
}

// 900 for every Black pawn the lone White king cannot catch.
int black_runners(const position* pos) {
    const int u = pos->color == WHITE ? 1 : 0;
    const int dr = 9 - pos->w_king / 10;
    int g = 0;
    for (int slot = B_FIRST_SLOT; slot <= B_LAST_SLOT; ++slot) {
        const int s = pos->piece_list[slot];
        if (pos->board[s] != -PAWN) continue;
        const int t = (s <= 38 ? 5 : 9 - s / 10) + u;
        const int df = std::abs(pos->w_king % 10 - s % 10);
        if (dr > t || df > t) g += 900;
    }
    return g;
}

}  // namespace

// Adds king shelter and pawn-race knowledge to the running material balance.
int evalnega(const position* pos) {
    const int* c = pos->piece_count + 5;
    int g = 0;

    // shelter matters only while the opponent can still attack
    if (weighted_material(pos, BLACK) > 14) g += white_shelter(pos);
    if (weighted_material(pos, WHITE) > 14) g -= black_shelter(pos);

    // pawn races against a lone king when no pieces are left
    bool pieces_left = false;
    for (int kind = KNIGHT; kind <= QUEEN; ++kind)
        if (c[kind] != 0 || c[-kind] != 0) pieces_left = true;
    if (!pieces_left) {
        if (c[-PAWN] == 0)
            g += white_runners(pos);
        else if (c[PAWN] == 0)
            g -= black_runners(pos);
    }

    return (g + pos->material) * pos->color;
}
