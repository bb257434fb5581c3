// GUI sessions: the input is what a GUI sends, run through the UCI loop in
// this process until it returns (at "quit" or the end of the input). Every
// input is one run of the program as a GUI starts it: the start-up, then the
// loop. The game position must be a sound record at the end.
//
// Only "bench" needs capping (it runs at depth 2). The whole input is in the pipe before the loop
// starts, so every search stops at its first poll, and a search that waits
// for "stop" or "ponderhit" ("go infinite", "go ponder") sees the input end
// and answers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "board/validate.h"
#include "console/console.h"
#include "fuzz/fuzz_support.h"
#include "io/input.h"
#include "io/log.h"
#include "engine/engine.h"
#include "uci/uci.h"

// A GUI session may ask for a hash table of up to 4 GB. Allocations beyond
// a few megabytes fail here instead, so that the engine's answer to a
// refused allocation is fuzzed too and no run spends its time clearing
// gigabytes.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=32"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_scratch_dir(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::unique_ptr<engine> e = std::make_unique<engine>();
    const std::string input = fuzz::with_small_bench(std::string(reinterpret_cast<const char*>(data), size));
    fuzz::run_session(reinterpret_cast<const uint8_t*>(input.data()), input.size(), *e, [&e] { uci(*e); });

    const std::string problem = record_problem(&e->uci_game);
    fuzz::check(problem.empty(), "game position broken", problem);
    return 0;
}
