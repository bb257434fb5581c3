#include "board/movegen.h"

#include "board/generate.h"

const int king_offsets[8] = {1, -1, 10, -10, 9, -9, 11, -11};
const int knight_offsets[8] = {19, -19, 8, -8, 12, -12, 21, -21};
const int rook_offsets[4] = {1, -1, 10, -10};
const int bishop_offsets[4] = {9, -9, 11, -11};
const int queen_offsets[8] = {1, -1, 9, 10, 11, -9, -10, -11};



int generate_legal_moves(position* pos, move_entry* list) { return generate_legal_moves(pos, list, true); }

int generate_legal_moves(position* pos, move_entry* list, bool in_check) {
    gen::list_sink out{list};
    if (pos->color == WHITE)
        gen::generate<WHITE>(pos, out, in_check);
    else
        gen::generate<BLACK>(pos, out, in_check);
    return out.n;
}
