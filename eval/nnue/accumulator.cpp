#include "eval/nnue/accumulator.h"

#include <array>
#include <cassert>
#include <cstring>
#include <new>

#include "board/fen.h"

namespace nnue {

namespace {

// One changed feature of a move: a piece code on an engine square, taken
// away or added.
struct change {
    int code, sq;
};

// dst = src + the weights of `add` - the weights of `sub`, for one
// perspective. The counts are template arguments so that each case is one
// pass over the accumulator, which the compiler vectorises in int16.
template <int NA, int NS>
void apply(const network& net, int persp, const int16_t* src, int16_t* dst, const change* add, const change* sub) {
    const int h = net.hidden;
    const int16_t* a[NA > 0 ? NA : 1];
    const int16_t* s[NS > 0 ? NS : 1];
    for (int k = 0; k < NA; ++k) a[k] = net.feature_weights(feature_index(persp, add[k].code, add[k].sq));
    for (int k = 0; k < NS; ++k) s[k] = net.feature_weights(feature_index(persp, sub[k].code, sub[k].sq));
    for (int i = 0; i < h; ++i) {
        int v = src[i];
        for (int k = 0; k < NA; ++k) v += a[k][i];
        for (int k = 0; k < NS; ++k) v -= s[k][i];
        dst[i] = static_cast<int16_t>(v);
    }
}

template <int NA, int NS>
void apply_both(const network& net, const int16_t* src, int16_t* dst, const change* add, const change* sub) {
    const int h = net.hidden;
    apply<NA, NS>(net, WHITE, src, dst, add, sub);
    apply<NA, NS>(net, BLACK, src + h, dst + h, add, sub);
}

// The squares of castling of kind 2..5: the indexes of the king's and the
// rook's start squares in the position's tables, and their destinations.
struct castle_squares {
    int king_index, rook_index, king_to, rook_to;
};
constexpr castle_squares castle_table[6] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 97, 96}, {0, 0, 93, 94}, {1, 3, 27, 26}, {1, 2, 23, 24},
};

// The accumulators of pos for the neurons first .. first + count - 1 alone,
// into white[0 .. count) and black[0 .. count): the bias and the weights of
// every piece's feature.
void sum_features(const network& net, const position& pos, int first, int count, int16_t* white, int16_t* black) {
    std::memcpy(white, net.b1.data() + first, sizeof(int16_t) * count);
    std::memcpy(black, net.b1.data() + first, sizeof(int16_t) * count);
    for (int sq = 21; sq <= 98; ++sq) {
        const int code = pos.board[sq];
        if (code == EMPTY || code == BORDER) continue;
        const int16_t* w = net.feature_weights(feature_index(WHITE, code, sq)) + first;
        const int16_t* b = net.feature_weights(feature_index(BLACK, code, sq)) + first;
        for (int k = 0; k < count; ++k) {
            white[k] = static_cast<int16_t>(white[k] + w[k]);
            black[k] = static_cast<int16_t>(black[k] + b[k]);
        }
    }
}

}  // namespace

void refresh_accumulators(const network& net, const position& pos, int16_t* white, int16_t* black) {
    sum_features(net, pos, 0, net.hidden, white, black);
}

void accumulator_stack::reserve(int hidden) { data_.reserve(static_cast<size_t>(capacity_ + 1) * 2 * hidden); }

bool accumulator_stack::reset(const network& net, const position& pos) {
    net_ = nullptr;
    top_ = 0;
    try {
        // within the reserved room this takes no memory
        data_.resize(static_cast<size_t>(capacity_ + 1) * 2 * net.hidden);
    } catch (const std::bad_alloc&) {
        return false;
    }
    net_ = &net;
    hidden_ = net.hidden;
    refresh_accumulators(net, pos, entry(0), entry(0) + hidden_);
    return true;
}

bool accumulator_stack::push(const position& pos, const move_entry& move) {
    if (top_ >= capacity_ || net_ == nullptr) return false;
    const network& net = *net_;
    const int16_t* src = entry(top_);
    int16_t* dst = entry(top_ + 1);
    // pos is the position after the move: the mover is the side not to move
    const int us = -pos.color;
    const int from = move.from, to = move.to, type = move.type;
    // what stood on the captured square, as make-move recorded it
    const int captured = pos.record[pos.stack_ply].captured;
    if (type >= MV_CASTLE_WK && type <= MV_CASTLE_BQ) {
        // the king and the rook both leave before either lands, so squares
        // shared between start and destination (Chess960) cancel out
        const castle_squares& c = castle_table[type];
        const change sub[2] = {{KING * us, pos.castle_kings[c.king_index]}, {ROOK * us, pos.castle_rooks[c.rook_index]}};
        const change add[2] = {{KING * us, c.king_to}, {ROOK * us, c.rook_to}};
        apply_both<2, 2>(net, src, dst, add, sub);
    } else if (type == MV_EP) {
        const change sub[2] = {{PAWN * us, from}, {-PAWN * us, to + 10 * us}};
        const change add[1] = {{PAWN * us, to}};
        apply_both<1, 2>(net, src, dst, add, sub);
    } else {
        // an ordinary move or a promotion: what now stands on `to` arrived
        const int arrived = pos.board[to];
        const int left = type >= MV_PROMO_WQ ? PAWN * us : arrived;
        const change add[1] = {{arrived, to}};
        if (captured != EMPTY) {
            const change sub[2] = {{left, from}, {captured, to}};
            apply_both<1, 2>(net, src, dst, add, sub);
        } else {
            const change sub[1] = {{left, from}};
            apply_both<1, 1>(net, src, dst, add, sub);
        }
    }
    ++top_;
    return true;
}

bool accumulator_stack::push_same() {
    if (top_ >= capacity_ || net_ == nullptr) return false;
    std::memcpy(entry(top_ + 1), entry(top_), sizeof(int16_t) * 2 * hidden_);
    ++top_;
    return true;
}

std::string accumulator_stack::problem(const position& pos, int neurons) const {
    if (net_ == nullptr) return "the stack was never started";
    const network& net = *net_;
    const int count = neurons > 0 && neurons < hidden_ ? neurons : hidden_;
    // the neurons compared: all of them, or a block that starts elsewhere at
    // every depth of the stack
    const int first = count == hidden_ ? 0 : (top_ * count) % (hidden_ - count + 1);
    std::array<int16_t, MAX_HIDDEN> white{}, black{};
    sum_features(net, pos, first, count, white.data(), black.data());
    const accumulator_view now = current();
    for (int persp : {WHITE, BLACK}) {
        const int16_t* fresh = persp == WHITE ? white.data() : black.data();
        for (int k = 0; k < count; ++k) {
            const int i = first + k;
            if (now.of(persp)[i] == fresh[k]) continue;
            char fen[100];
            fenwrite(&pos, fen);
            return std::string(persp == WHITE ? "White" : "Black") + "'s neuron " + std::to_string(i) + " is " +
                   std::to_string(now.of(persp)[i]) + ", a fresh computation gives " + std::to_string(fresh[k]) + ", " +
                   std::to_string(top_) + " plies above the root, at " + fen;
        }
    }
    return "";
}

}  // namespace nnue
