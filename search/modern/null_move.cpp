/*
 * Passes the turn by pushing an undo entry without a move, and takes it back from that entry.
 * Calls must pair, last made first undone; no piece moves, so the undo leaves board and material
 * alone.
 */
#include "search/modern/null_move.h"

#include <cassert>

#include "board/hash.h"

void do_null_move(position* pos) {
    const int n = pos->stack_ply;
    assert(n + 1 < STACK_SIZE);
    // The undo takes its key from the entry below, so the bottom entry needs one first.
    if (n == 0) pos->record[0].key = pos->hash_key;
    undo_record& r = pos->record[n + 1];
    r = undo_record{};
    r.code = NULL_MOVE_CODE;
    r.old_ep_square = static_cast<int16_t>(pos->ep_square);
    r.old_fifty = pos->fifty;
    r.old_material = pos->material;
    const uint64_t key = pos->hash_key ^ hash_side;
    r.key = key;
    pos->hash_key = key;
    pos->ep_square = 0;
    pos->fifty += 1;
    pos->color = -pos->color;
    pos->stack_ply = n + 1;
    pos->halfmove_nr += 1;
    pos->ply += 1;
}

void undo_null_move(position* pos) {
    const int n = pos->stack_ply;
    assert(n > 0 && pos->record[n].code == NULL_MOVE_CODE);
    const undo_record& r = pos->record[n];
    pos->ep_square = r.old_ep_square;
    pos->fifty = r.old_fifty;
    pos->color = -pos->color;
    pos->stack_ply = n - 1;
    pos->halfmove_nr -= 1;
    pos->hash_key = pos->record[n - 1].key;
    pos->ply -= 1;
}
