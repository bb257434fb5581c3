// The weights of the modern evaluation: every term is a middlegame and an
// endgame value, kept in one table so that the tuner can treat them as one
// vector. Each group of terms is a run of consecutive entries; the names
// below give the first entry of each group and its length.
#pragma once

#include <cstddef>

namespace meval {

struct score_pair {
    int mg;
    int eg;
};

// Group name, number of entries. The order is the order of the table.
#define VORN_WEIGHT_GROUPS(X)        \
    X(MATERIAL, 5)                   \
    X(PST_PAWN, 32)                  \
    X(PST_KNIGHT, 32)                \
    X(PST_BISHOP, 32)                \
    X(PST_ROOK, 32)                  \
    X(PST_QUEEN, 32)                 \
    X(PST_KING, 32)                  \
    X(MOB_KNIGHT, 9)                 \
    X(MOB_BISHOP, 14)                \
    X(MOB_ROOK, 15)                  \
    X(MOB_QUEEN, 28)                 \
    X(BISHOP_PAIR, 1)                \
    X(ROOK_OPEN, 1)                  \
    X(ROOK_HALF_OPEN, 1)             \
    X(QUEEN_OPEN, 1)                 \
    X(QUEEN_HALF_OPEN, 1)            \
    X(ROOK_SEVENTH, 1)               \
    X(QUEEN_SEVENTH, 1)              \
    X(KNIGHT_OUTPOST, 1)             \
    X(BISHOP_OUTPOST, 1)             \
    X(PASSED, 8)                     \
    X(PASSED_FREE, 8)                \
    X(PASSED_SUPPORTED, 8)           \
    X(PASSED_OWN_KING, 8)            \
    X(PASSED_THEIR_KING, 8)          \
    X(UNSTOPPABLE, 1)                \
    X(DOUBLED, 1)                    \
    X(ISOLATED, 1)                   \
    X(BACKWARD, 1)                   \
    X(CONNECTED, 8)                  \
    X(KING_ATTACK, 4)                \
    X(SAFE_CHECK, 4)                 \
    X(SHIELD_NEAR, 1)                \
    X(SHIELD_FAR, 1)                 \
    X(SHIELD_MISSING, 1)             \
    X(STORM_NEAR, 1)                 \
    X(STORM_FAR, 1)                  \
    X(KING_OPEN_FILE, 1)             \
    X(KING_HALF_OPEN_FILE, 1)        \
    X(THREAT_BY_PAWN, 4)             \
    X(THREAT_BY_MINOR, 2)            \
    X(THREAT_BY_ROOK, 1)             \
    X(HANGING, 1)                    \
    X(MOPUP_EDGE, 1)                 \
    X(MOPUP_CLOSE, 1)                \
    X(TEMPO, 1)

// The length of each group: MATERIAL_SIZE, PST_PAWN_SIZE, ...
enum group_size : int {
#define VORN_SIZE(name, n) name##_SIZE = n,
    VORN_WEIGHT_GROUPS(VORN_SIZE)
#undef VORN_SIZE
};

namespace detail {
struct group_start {
    int start[64] = {};
    int total = 0;
    constexpr group_start() {
        int k = 0, at = 0;
#define VORN_START(name, n) start[k++] = at, at += n;
        VORN_WEIGHT_GROUPS(VORN_START)
#undef VORN_START
        total = at;
    }
};
inline constexpr group_start starts{};
enum group_number : int {
#define VORN_NUMBER(name, n) name##_NUMBER,
    VORN_WEIGHT_GROUPS(VORN_NUMBER)
#undef VORN_NUMBER
    GROUP_COUNT
};
}  // namespace detail

// The index of each group's first entry: MATERIAL, PST_PAWN, ...
enum weight_index : int {
#define VORN_INDEX(name, n) name = detail::starts.start[detail::name##_NUMBER],
    VORN_WEIGHT_GROUPS(VORN_INDEX)
#undef VORN_INDEX
};

// Number of entries in the table.
inline constexpr int WEIGHT_COUNT = detail::starts.total;
inline constexpr int WEIGHT_GROUP_COUNT = detail::GROUP_COUNT;

struct weight_table {
    score_pair w[WEIGHT_COUNT];
};

// The name of the group an entry belongs to and its place in the group, for
// the tuner's output and for messages.
const char* group_name(int index);
int group_offset(int index);

// The hand-set starting values, and the values the tuner wrote last (the
// ones the engine plays with).
extern const weight_table hand_weights;
extern const weight_table tuned_weights;

}  // namespace meval
