#include "search/modern/draws.h"

#include "board/makemove.h"
#include "board/movegen.h"
#include "search/modern/null_move.h"

namespace {

// The move of undo entry r changed what a repetition compares beyond the
// key: it took a castling right away (the king's or a rook's move, castling
// itself, or the capture of a rook on its corner), or it was a null move.
// Codes -7 and -8 mark a king's first move when no rook right was left: no
// castling right changes then.
bool ends_look_back(const undo_record& r) {
    return (r.code < 0 && r.code > -7) || (r.code >= MV_CASTLE_WK && r.code <= MV_CASTLE_BQ) || r.lost_rights != 0 ||
           r.code == NULL_MOVE_CODE;
}

}  // namespace

bool rules_draw(position* pos, bool in_check) {
    if (pos->fifty >= 100) {
        if (!in_check) return true;
        move_entry list[MAX_MOVES];
        return generate_legal_moves(pos, list, true) > 0;
    }
    const int n = pos->stack_ply;
    // entries n, n - 1, ... hold the moves that led here; the positions with
    // the same side to move stand two, four, ... half-moves back
    const int reach = pos->fifty < n ? pos->fifty : n;
    const uint64_t key = pos->hash_key;
    for (int back = 1; back <= reach; ++back) {
        const undo_record& r = pos->record[n - back + 1];
        if (ends_look_back(r)) return false;
        if (back % 2 == 0 && back >= 4 && pos->record[n - back].key == key) return true;
    }
    return false;
}
