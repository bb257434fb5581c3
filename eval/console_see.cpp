#include "eval/console_see.h"

#include "board/movegen.h"

const int console_see_values[13] = {-6, -9, -5, -3, -3, -1, 0, 1, 3, 3, 5, 9, 6};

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
    return console_see_values[pos->board[sq] + 6];
}

// Adds a value for every piece of `code` on the rays from s, looking through
// other pieces up to the border.
void collect_rays(const position* pos, int s, const int* dirs, int ndirs, int code, attacker_list* list) {
    const int* b = pos->board;
    for (int i = 0; i < ndirs; ++i)
        for (int t = s + dirs[i]; b[t] != BORDER; t += dirs[i])
            if (b[t] == code) push(list, console_see_values[code + 6]);
}

// Collects the attackers of square s of colour Us.
template <int Us>
void collect(const position* pos, int s, attacker_list* list) {
    const int* b = pos->board;
    // pawns capture towards lower squares for White, higher for Black
    constexpr int pawn = PAWN * Us;
    if (b[s + 9 * Us] == pawn) push(list, console_see_values[pawn + 6]);
    if (b[s + 11 * Us] == pawn) push(list, console_see_values[pawn + 6]);
    for (int step : knight_offsets)
        if (b[s + step] == KNIGHT * Us) push(list, console_see_values[KNIGHT * Us + 6]);
    collect_rays(pos, s, bishop_offsets, 4, BISHOP * Us, list);
    collect_rays(pos, s, rook_offsets, 4, ROOK * Us, list);
    collect_rays(pos, s, queen_offsets, 8, QUEEN * Us, list);
    for (int step : king_offsets)
        if (b[s + step] == KING * Us) push(list, console_see_values[KING * Us + 6]);
}

// The exchange on a square holding `a`, a piece of colour Us (an empty square
// counts as Black's): own lists the pieces of colour Us that bear on it, opp
// the other colour's. The values add up from White's side and the result is
// turned to Us's; 1 when the first capture already gains.
template <int Us>
int exchange(int a, const attacker_list& own, const attacker_list& opp) {
    if (Us * (a + at(&opp, 0)) > 0) return 1;
    int sum = a;
    for (int k = 0; k < own.n; ++k) sum += at(&own, k) + at(&opp, k);
    return Us * (own.n >= opp.n ? sum - at(&own, own.n - 1) : sum - at(&opp, own.n - 1));
}

}  // namespace

// Counts both colours' attackers of s and combines their values into an
// estimate of how the exchange there ends.
int console_see(const position* pos, int s, int t) {
    // only a playing square can be fought over
    if (s < 0 || s >= 120 || pos->board[s] == BORDER) return 0;
    const int a = value_on(pos, s);
    if (a >= value_on(pos, t)) return 1;

    attacker_list w, bl;
    collect<WHITE>(pos, s, &w);
    collect<BLACK>(pos, s, &bl);
    return a > 0 ? exchange<WHITE>(a, w, bl) : exchange<BLACK>(a, bl, w);
}
