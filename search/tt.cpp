/*
 * Owns the table's memory and decides which entry a new result replaces. Sizing or clearing leaves
 * zeroed clusters and generation 0; storing then takes a key's cluster, unpacks its four ways,
 * picks one and writes one slot back. tt_store does not test for a missing table, so clusters must
 * be non-null before it is called. Scores and moves pass through the conversions at the end, which
 * turn them into the table's form and back, checking a move against the board on the way out.
 */
#include "search/tt.h"

#include <climits>
#include <cstring>
#include <new>

#include "board/makemove.h"
#include "search/state.h"

bool tt_resize(hash_table* t, int mb) {
    if (mb < 0) mb = 0;
    if (mb > TT_MAX_MB) mb = TT_MAX_MB;
    if (mb == 0) {
        tt_free(t);
        return true;
    }
    // A cluster is 64 bytes, so each megabyte holds 16384 of them: 16 MB gives 262144.
    const uint64_t count = static_cast<uint64_t>(mb) * (1024 * 1024 / sizeof(tt_cluster));
    if (mb == t->size_mb && t->clusters != nullptr) {
        tt_clear(t);
        return true;
    }
    // Allocated before the old table is freed, so that a failure leaves the old one intact; for a
    // moment both are held.
    tt_cluster* fresh = new (std::nothrow) tt_cluster[count];
    if (fresh == nullptr) return false;
    tt_free(t);
    t->clusters = fresh;
    t->count = count;
    t->size_mb = mb;
    tt_clear(t);
    return true;
}

void tt_clear(hash_table* t) {
    // Zero bytes make every info 0, which is TT_NONE. Key 0 would match such a slot, hence the
    // bound tests beside the key comparisons.
    if (t->clusters != nullptr) std::memset(static_cast<void*>(t->clusters), 0, t->count * sizeof(tt_cluster));
    t->generation = 0;
}

void tt_free(hash_table* t) {
    delete[] t->clusters;
    t->clusters = nullptr;
    t->count = 0;
    t->size_mb = 0;
    t->generation = 0;
}

namespace {

inline int bound_of(const tt_entry& e) { return e.info & 3; }
inline int generation_of(const tt_entry& e) { return e.info >> 2; }

// How much an entry is worth keeping: its depth, less eight plies for every
// search since it was written. Empty ways are worth least.
inline int worth(const tt_entry& e, uint8_t generation) {
    if (bound_of(e) == TT_NONE) return -1000;
    // The mask keeps the age right when the six-bit generation wraps: now 2, written at 62, gives
    // (2 - 62) & 63 = 4, so 32 plies off.
    const int age = (generation - generation_of(e)) & 63;
    return e.depth - 8 * age;
}

}  // namespace

void tt_store(hash_table* t, uint64_t key, int score, int bound, int depth, uint16_t move) {
    tt_cluster* c = tt_cluster_of(t, key);
    // the ways as they are now (another thread may change them meanwhile:
    // what it writes or what this writes is lost, never mixed)
    tt_entry way[TT_WAYS];
    for (int i = 0; i < TT_WAYS; ++i) way[i] = tt_read(c->e[i]);
    int slot = -1;
    for (int i = 0; i < TT_WAYS; ++i)
        if (way[i].key == key && bound_of(way[i]) != TT_NONE) {
            slot = i;
            break;
        }
    if (slot >= 0) {
        tt_entry& old = way[slot];
        // a deeper result of this search stays, unless the new one is exact
        if (generation_of(old) == t->generation && old.depth > depth && bound != TT_EXACT) {
            // The deeper score stays, but an entry without a move still gains one for move
            // ordering.
            if (old.move == 0 && move != 0) {
                old.move = move;
                tt_write(c->e[slot], old);
            }
            return;
        }
        if (move == 0) move = old.move;
    } else {
        slot = 0;
        for (int i = 1; i < TT_WAYS; ++i)
            if (worth(way[i], t->generation) < worth(way[slot], t->generation)) slot = i;
    }
    // Depth is clamped to fit int8_t; a generation of at most 63 shifted by two still fits the
    // info byte.
    const tt_entry e{key, score, move, static_cast<int8_t>(depth > 127 ? 127 : depth < -128 ? -128 : depth),
                     static_cast<uint8_t>((t->generation << 2) | (bound & 3))};
    tt_write(c->e[slot], e);
}

int tt_hashfull(const hash_table* t) {
    if (t->clusters == nullptr) return 0;
    // 250 clusters of four ways make the thousand entries; a smaller table is sampled whole.
    const uint64_t sample = t->count < 250 ? t->count : 250;
    int used = 0;
    for (uint64_t i = 0; i < sample; ++i)
        for (const tt_slot& slot : t->clusters[i].e) {
            const tt_entry e = tt_read(slot);
            if (bound_of(e) != TT_NONE && generation_of(e) == t->generation) ++used;
        }
    return static_cast<int>(used * 1000 / (sample * TT_WAYS));
}

// At ply 3, TB_BOUND + 10 is stored as TB_BOUND + 13; read back at ply 5 it becomes TB_BOUND + 8.
int tt_score_to_table(int score, int at_ply) {
    if (score > TB_BOUND) return score + at_ply;
    if (score < -TB_BOUND) return score - at_ply;
    return score;
}

int tt_score_from_table(int score, int at_ply) {
    if (score > TB_BOUND) return score - at_ply;
    if (score < -TB_BOUND) return score + at_ply;
    return score;
}

uint16_t tt_pack_move(const move_entry& m) {
    // promotion kind: 0 none or queen, 1 rook, 2 bishop, 3 knight (a pawn
    // reaching the last rank always promotes, so queen and none never meet)
    int kind = 0;
    if (m.type >= 8 && m.type <= 10) kind = m.type - 7;
    else if (m.type >= 18 && m.type <= 20) kind = m.type - 17;
    return static_cast<uint16_t>((m.from & 127) | ((m.to & 127) << 7) | (kind << 14));
}

bool tt_unpack_move(position* pos, uint16_t packed, move_entry* out) {
    if (packed == 0) return false;
    const int from = packed & 127, to = (packed >> 7) & 127, kind = packed >> 14;
    // Seven bits reach 127, so this must precede the board lookups.
    if (from >= 120 || to >= 120) return false;
    const int us = pos->color;
    const int piece = pos->board[from] * us;
    const bool white = us == WHITE;
    int type = MV_NORMAL;
    if (piece == PAWN && (kind != 0 || (white ? to <= 28 : to >= 91))) {
        type = (white ? MV_PROMO_WQ : MV_PROMO_BQ) + kind;
    } else if (kind != 0) {
        return false;
    } else if (piece == PAWN && to == pos->ep_square && (to - from) % 10 != 0) {
        type = MV_EP;
    } else if (piece == KING && (pos->chess960 ? pos->board[to] == ROOK * us : to - from == 2 || from - to == 2)) {
        const bool short_side = to > from;
        type = white ? (short_side ? MV_CASTLE_WK : MV_CASTLE_WQ) : (short_side ? MV_CASTLE_BK : MV_CASTLE_BQ);
    }
    // Packing the result again rejects a move whose squares or promotion kind differ from what was
    // stored.
    return pseudo_legal_move(pos, from, to, type, out) && tt_pack_move(*out) == packed;
}
