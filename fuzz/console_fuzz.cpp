// Console sessions: the input is the typed text, lines of commands, FENs and
// moves, run through the console loop in this process until it returns (at
// the end of the input, at "quit" or at "uci"). Every input is one run of the
// program: it starts as the program does, and the console position must be a
// sound record at the end.
//
// Searches stay short by themselves: the whole input is in the pipe before
// the loop starts, so the first poll of any search (engine replies,
// "analyze") sees the input end and stops. Counting commands have no poll;
// they keep their depth up to 3 and a larger depth is typed as 3 (so
// "perft 9" runs as "perft 3"), which still takes every path of the commands,
// the split ones included. Numbers the console refuses, such as "perft 99" or
// "perft 3x", are left as they are. "testmovegen" runs the small suite file
// written at start-up, and "bench" runs at depth 2.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/validate.h"
#include "console/console.h"
#include "engine/engine.h"
#include "io/words.h"
#include "fuzz/fuzz_support.h"
#include "io/input.h"
#include "io/log.h"

namespace {

// The console keeps this many characters of a line.
constexpr size_t LINE_CHARS = 249;
// The deepest count a counting command may run.
constexpr int MAX_COUNT_DEPTH = 3;

const char SMALL_SUITE[] =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ;D1 20 ;D2 400 ;D3 8902\n"
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 ;D1 48 ;D2 2039\n"
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1 ;D1 14 ;D2 191 ;D3 2812\n"
    "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ;D1 5 ;D2 25\n";

bool is_space(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\n' || c == '\r' || c == '\0'; }

// The command word of a line, found as the console finds it.
std::string command_word(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    size_t n = 0;
    while (i + n < line.size() && !is_space(line[i + n]) && !is_line_end(line[i + n])) ++n;
    return line.substr(i, n);
}

bool is_counting_command(const std::string& w) {
    return w == "perft" || w == "perft2" || w == "divide" || w == "divide2";
}

// The input with the depth of every counting command held at
// MAX_COUNT_DEPTH; the console's own number reader decides what a depth is.
std::string with_small_counts(const std::string& input) {
    return fuzz::map_lines(input, [](const std::string& line) {
        // what the console sees of the line: its first characters, up to a NUL
        std::string seen = line.substr(0, LINE_CHARS);
        seen = seen.substr(0, std::strlen(seen.c_str()));
        const std::string word = command_word(seen);
        int depth = 0;
        if (is_counting_command(word) && io::read_int_argument(seen.c_str(), &depth) && depth > MAX_COUNT_DEPTH)
            return word + " " + std::to_string(MAX_COUNT_DEPTH);
        return line;
    });
}

}  // namespace

// A GUI session may ask for a hash table of up to 4 GB. Allocations beyond
// a few megabytes fail here instead, so that the engine's answer to a
// refused allocation is fuzzed too and no run spends its time clearing
// gigabytes.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=32"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_scratch_dir(argc, argv);
    fuzz::write_file("perftsuite.epd", reinterpret_cast<const uint8_t*>(SMALL_SUITE), sizeof SMALL_SUITE - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input =
        fuzz::with_small_bench(with_small_counts(std::string(reinterpret_cast<const char*>(data), size)));
    const std::unique_ptr<engine> e = std::make_unique<engine>();
    fuzz::run_session(reinterpret_cast<const uint8_t*>(input.data()), input.size(), *e, [&e] { console_loop(*e); });

    const std::string problem = record_problem(&e->console_position);
    fuzz::check(problem.empty(), "console position broken", problem);
    return 0;
}
