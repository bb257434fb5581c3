#include "board/countmoves.h"

#include "board/generate.h"

int count_legal_moves(position* pos) {
    gen::count_sink out;
    if (pos->color == WHITE)
        gen::generate<WHITE>(pos, out);
    else
        gen::generate<BLACK>(pos, out);
    return out.n;
}
