// The vorn program: the start-up, the console, and UCI mode when the console
// reads "uci"; or, with the argument "bench", the signature benchmark alone.
//
//   vorn                 the console (banner, prompt), as always
//   vorn bench [depth]   searches the signature positions, to their own depths
//                        or all to depth, prints "<nodes> nodes <nps> nps"
//                        and exits with status 0, reading no input
//   vorn bench modern [depth]
//                        the same with the modern search (search/modern.h)
//
// Any other argument is a usage error: one line on standard error and exit
// status 2, the status command-line tools give a wrong invocation, so that a
// script or tester that misspells the word sees the failure and no console
// sits waiting for input it will never get.
#include <cstdio>
#include <cstring>
#include <memory>

#include "board/setup.h"
#include "console/console.h"
#include "engine/engine.h"
#include "position/tables.h"
#include "search/engine.h"
#include "search/signature.h"
#include "uci/uci.h"

namespace {

constexpr const char* USAGE = "usage: vorn [bench [depth 1-64]]\n";

// "vorn bench": the tables and the built-in piece values, nothing from the
// current directory (no Vorn.cfg, no log), so that the count is the same
// wherever it runs.
int bench_only(int depth, search_kind search) {
    setup_tables();
    set_default_values();
    const signature::bench_figures f = signature::run_bench(depth, search);
    std::printf("%s\n", signature::bench_line(f).c_str());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        int depth = 0;
        if (argc <= 4 && argc >= 3 && std::strcmp(argv[1], "bench") == 0 && std::strcmp(argv[2], "modern") == 0 &&
            signature::read_bench_depth(argc == 4 ? argv[3] : nullptr, &depth)) {
            return bench_only(depth, search_kind::modern);
        }
        if (argc <= 3 && std::strcmp(argv[1], "bench") == 0 &&
            signature::read_bench_depth(argc == 3 ? argv[2] : nullptr, &depth))
            return bench_only(depth, search_kind::classic);
        std::fputs(USAGE, stderr);
        return 2;
    }
    // what the front ends keep for the whole run: the console and then the
    // GUI take it in turn
    const std::unique_ptr<engine> e = std::make_unique<engine>();
    start_up(*e);
    if (console_loop(*e) == console_end::uci) uci(*e);
    return 0;
}
