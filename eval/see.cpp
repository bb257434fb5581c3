#include "eval/see.h"

#include "board/movegen.h"

const int see_values[13] = {-6, -9, -5, -3, -3, -1, 0, 1, 3, 3, 5, 9, 6};

namespace {

// Room for one colour's attackers; a colour has at most 16 pieces.
constexpr int MAX_ATTACKERS = 32;

// The attackers of one colour in the order found, as exchange values.
struct attacker_list {
    int value[MAX_ATTACKERS] = {};
    int n = 0;
};

// Appends an attacker; a list that is full keeps what it has.
void push(attacker_list* list, int value) {
    if (list->n < MAX_ATTACKERS) list->value[list->n++] = value;
}

// An entry of the list, 0 before its start or past its end.
int at(const attacker_list* list, int k) { return k >= 0 && k < list->n ? list->value[k] : 0; }

// Exchange value of what stands on a square; nothing off the board.
int value_on(const position* pos, int sq) {
    if (sq < 0 || sq >= 120 || pos->board[sq] == BORDER) return 0;
    return see_values[pos->board[sq] + 6];
}

// Adds a value for every piece of `code` on the rays from s, looking through
// other pieces up to the border.
void collect_rays(const position* pos, int s, const int* dirs, int ndirs, int code, attacker_list* list) {
    const int* b = pos->board;
    for (int i = 0; i < ndirs; ++i)
        for (int t = s + dirs[i]; b[t] != BORDER; t += dirs[i])
            if (b[t] == code) push(list, see_values[code + 6]);
}

// Collects the attackers of square s of colour `side` (1 White, -1 Black).
void collect(const position* pos, int s, int side, attacker_list* list) {
    const int* b = pos->board;
    // pawns capture towards lower squares for White, higher for Black
    const int pawn = PAWN * side;
    if (b[s + 9 * side] == pawn) push(list, see_values[pawn + 6]);
    if (b[s + 11 * side] == pawn) push(list, see_values[pawn + 6]);
    for (int step : mv_s)
        if (b[s + step] == KNIGHT * side) push(list, see_values[KNIGHT * side + 6]);
    collect_rays(pos, s, mv_b, 4, BISHOP * side, list);
    collect_rays(pos, s, mv_r, 4, ROOK * side, list);
    collect_rays(pos, s, mv_q, 8, QUEEN * side, list);
    for (int step : mv_k)
        if (b[s + step] == KING * side) push(list, see_values[KING * side + 6]);
}

}  // namespace

// Counts both colours' attackers of s and combines their values into an
// estimate of how the exchange there ends.
int see(const position* pos, int s, int t) {
    // only a playing square can be fought over
    if (s < 0 || s >= 120 || pos->board[s] == BORDER) return 0;
    const int a = value_on(pos, s);
    if (a >= value_on(pos, t)) return 1;

    attacker_list w, bl;
    collect(pos, s, WHITE, &w);
    collect(pos, s, BLACK, &bl);

    if (a > 0) {
        // a White piece stands on s
        if (a + at(&bl, 0) > 0) return 1;
        int sum = a;
        for (int k = 0; k < w.n; ++k) sum += at(&w, k) + at(&bl, k);
        return w.n >= bl.n ? sum - at(&w, w.n - 1) : sum - at(&bl, w.n - 1);
    }
    // a Black piece or nothing stands on s
    if (a + at(&w, 0) < 0) return 1;
    int sum = a;
    for (int k = 0; k < bl.n; ++k) sum += at(&w, k) + at(&bl, k);
    return w.n > bl.n ? -(sum - at(&w, bl.n - 1)) : -(sum - at(&bl, bl.n - 1));
}
