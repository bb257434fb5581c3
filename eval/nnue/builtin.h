// The evaluation network built into the program (eval/nnue/default.nnue,
// made part of the program at build time).
#pragma once

#include "eval/nnue/network.h"

namespace nnue {

// The built-in network, read from the program's own bytes at its first use
// and only read afterwards; null when those bytes are no network this
// program reads (a build from a broken file), and then the searches
// evaluate by hand.
const network* builtin_network();

// Why the built-in network was refused; empty when it was read.
const std::string& builtin_network_problem();

}  // namespace nnue
