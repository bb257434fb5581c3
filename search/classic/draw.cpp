#include "search/classic/draw.h"

#include <climits>

int check_draw(const position* pos) {
    if (pos->fifty > 100) return 1;
    const int k = pos->fifty + pos->ply;
    if (k <= 4) return 0;
    // the same side is to move every second half-move back, as far as the
    // last irreversible move and the start of the record allow
    const int n = pos->stack_ply;
    const int last = k - 1 < n ? k - 1 : n;
    const uint64_t key = pos->hash_key;
    for (int t = 4; t <= last; t += 2)
        if (pos->record[n - t].key == key) return 1;
    return 0;
}

int draw_reference(const position* pos) {
    // the fifty-move count began this many moves back
    if (pos->fifty > 100) return pos->stack_ply - pos->fifty;
    const int k = pos->fifty + pos->ply;
    for (int t = 4; t < k && t <= pos->stack_ply; t += 2)
        if (pos->record[pos->stack_ply - t].key == pos->hash_key) return pos->stack_ply - t;
    return INT_MIN;  // not reached for a draw; counts as reaching back furthest
}

void note_draw(classic_state& c, const position* pos) {
    const int r = draw_reference(pos);
    if (r < c.draw_floor) c.draw_floor = r;
}
