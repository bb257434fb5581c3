// The network's first layer kept up to date along the moves of a search:
// one accumulator pair per ply, each computed from its parent's by the
// features the move takes away and adds, so that taking a move back is only
// a step down the stack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "eval/nnue/network.h"
#include "position/data.h"

namespace nnue {

// The accumulators of one position for both perspectives, each H wide:
// b1 plus the first-layer weights of every piece's feature.
struct accumulator_view {
    const int16_t* white;
    const int16_t* black;
    const int16_t* of(int persp) const { return persp == WHITE ? white : black; }
};

// A fresh computation of both accumulators of pos into white and black
// (room for net.hidden each): the reference the incremental updates match.
void refresh_accumulators(const network& net, const position& pos, int16_t* white, int16_t* black);

class accumulator_stack {
public:
    // Plies the stack holds above its root; the search adds at most this many.
    static constexpr int DEFAULT_PLIES = 256;

    explicit accumulator_stack(int plies = DEFAULT_PLIES) : capacity_(plies) {}

    // Room for a network of `hidden` neurons, made ahead so that a search
    // finds it there and needs no memory of its own. May throw bad_alloc.
    void reserve(int hidden);
    // Starts the stack afresh at pos with the weights of net, which must
    // stay in place and unchanged until the next reset. False, with the
    // stack empty (push refuses), when there was no memory for a network
    // larger than the room reserved.
    bool reset(const network& net, const position& pos);
    // After domove(move, &pos): the accumulators of pos from those of the
    // position before, by what the move records say moved and was taken.
    // False, with nothing changed, when the stack is full.
    bool push(const position& pos, const move_entry& move);
    // After a null move: the same accumulators one ply up. False, with
    // nothing changed, when the stack is full.
    bool push_same();
    // After undomove: back to the parent's accumulators.
    void pop() {
        if (top_ > 0) --top_;
    }

    int depth() const { return top_; }
    // Empty when the current accumulators equal a fresh refresh of pos by
    // the stack's network; otherwise a line naming the first difference.
    // With neurons above 0 only that many neurons of each side are
    // compared, a block that starts elsewhere at each depth of the stack.
    std::string problem(const position& pos, int neurons = 0) const;
    accumulator_view current() const {
        const int16_t* base = data_.data() + static_cast<size_t>(top_) * 2 * hidden_;
        return {base, base + hidden_};
    }

private:
    int16_t* entry(int k) { return data_.data() + static_cast<size_t>(k) * 2 * hidden_; }

    const network* net_ = nullptr;
    int capacity_;
    int hidden_ = 0;
    int top_ = 0;
    std::vector<int16_t> data_;  // entry k: White's accumulator, then Black's
};

}  // namespace nnue

// In debug and sanitizer builds the search checks its accumulators against a
// fresh computation after every move made or taken back (net: the network it
// evaluates by, or null for none), so that a wrong update stops the program
// where it happens instead of only skewing scores; release builds check
// nothing. A block of 32 neurons a side is compared, at every depth another:
// a feature added or taken away wrongly changes nearly every neuron, and the
// whole layer would make these builds' searches by the network several
// times slower, too slow for the tests of timed searches.
namespace nnue {
constexpr int CHECKED_NEURONS = 32;
}
#ifdef VORN_CHECK_RECORD
#include <cstdio>
#include <cstdlib>
#define VORN_ASSERT_ACCUMULATORS(net, acc, pos)                                                  \
    do {                                                                                         \
        if ((net) != nullptr) {                                                                  \
            const std::string vorn_problem = (acc)->problem(*(pos), nnue::CHECKED_NEURONS);      \
            if (!vorn_problem.empty()) {                                                         \
                std::fprintf(stderr, "network accumulators broken: %s\n", vorn_problem.c_str()); \
                std::abort();                                                                    \
            }                                                                                    \
        }                                                                                        \
    } while (0)
#else
#define VORN_ASSERT_ACCUMULATORS(net, acc, pos) ((void)0)
#endif
