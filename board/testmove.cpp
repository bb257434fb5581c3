#include "board/testmove.h"

namespace {

// Rank-1 squares for White, rank-8 squares for Black: the same file offsets.
template <int Us>
constexpr int back(int file) { return Us == WHITE ? 90 + file : 20 + file; }

}  // namespace

// King side: the king ends on g1 (g8), the rook on f1 (f8). The destination is
// judged with every piece in place, the path with the rook lifted.
template <int Us>
int may_castle_short_960(position* pos) {
    int* b = pos->board;
    const int k = pos->castle_kings[Us == WHITE ? 0 : 1];
    const int r = pos->castle_rooks[Us == WHITE ? 1 : 3];
    const int g = back<Us>(7), f = back<Us>(6), h = back<Us>(8);

    if (attacked_by<-Us>(b, g)) return 0;
    if (k == g && r == h) return b[f] == 0 ? 1 : 0;

    b[r] = 0;
    int ok = 1;
    for (int s = k + 1; s <= g && ok; ++s)
        if (b[s] != 0) ok = 0;
    for (int s = k + 1; s <= f && ok; ++s)
        if (attacked_by<-Us>(b, s)) ok = 0;
    b[r] = 4 * Us;
    return ok;
}

// Queen side: the king ends on c1 (c8), the rook on d1 (d8). King and rook are
// lifted, so a rook that shields c1 from an enemy slider does not hide it.
template <int Us>
int may_castle_long_960(position* pos) {
    int* b = pos->board;
    const int k = pos->castle_kings[Us == WHITE ? 0 : 1];
    const int r = pos->castle_rooks[Us == WHITE ? 0 : 2];
    const int c = back<Us>(3), d = back<Us>(4), e = back<Us>(5);

    b[k] = 0;
    b[r] = 0;
    int ok = attacked_by<-Us>(b, c) ? 0 : 1;
    const int lo = r < c ? r : c, hi = k > d ? k : d;
    for (int s = lo; s <= hi && ok; ++s)
        if (s != k && s != r && b[s] != 0) ok = 0;
    if (k >= e)
        for (int s = d; s <= k - 1 && ok; ++s)
            if (attacked_by<-Us>(b, s)) ok = 0;
    b[k] = 6 * Us;
    b[r] = 4 * Us;
    return ok;
}

template int may_castle_short_960<WHITE>(position*);
template int may_castle_short_960<BLACK>(position*);
template int may_castle_long_960<WHITE>(position*);
template int may_castle_long_960<BLACK>(position*);

int white_may_castle_short_960(position* pos) { return may_castle_short_960<WHITE>(pos); }
int black_may_castle_short_960(position* pos) { return may_castle_short_960<BLACK>(pos); }
int white_may_castle_long_960(position* pos) { return may_castle_long_960<WHITE>(pos); }
int black_may_castle_long_960(position* pos) { return may_castle_long_960<BLACK>(pos); }
