/*
 * Parses the network bytes linked into the program once, on first request, and hands out either
 * the network or the reason it was refused.
 */
#include "eval/nnue/builtin.h"

#include <cstddef>

// made by the build from eval/nnue/default.nnue (cmake/embed_file.cmake)
extern const unsigned char default_network_bytes[];
extern const std::size_t default_network_bytes_size;

namespace nnue {

namespace {

struct builtin {
    network net;
    std::string problem;
    bool loaded = false;
    builtin() { loaded = load_network(default_network_bytes, default_network_bytes_size, &net, &problem); }
};

const builtin& the_builtin() {
    // Built by the first caller; simultaneous first callers wait, so the load runs once.
    static const builtin b;
    return b;
}

}  // namespace

const network* builtin_network() {
    const builtin& b = the_builtin();
    return b.loaded ? &b.net : nullptr;
}

const std::string& builtin_network_problem() { return the_builtin().problem; }

}  // namespace nnue
