// The two files the console reads: the configuration file Vorn.cfg, read at
// start-up, and the perft suite perftsuite.epd of "testmovegen". The first
// byte of the input chooses the file ('S' the suite, anything else the
// configuration); the rest is the file's content, written into the scratch
// folder and read from there.
//
// Suite depths are held at 3: every ";D4" to ";D9" is read as ";D3" (the
// counts after it stay, and so mostly fail, which the report handles like any
// other mismatch). Three plies from any position the reader accepts stay
// fast, and the reader, the counting of every depth up to the last and the
// report are all reached.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "board/fen.h"
#include "board/setup.h"
#include "board/validate.h"
#include "console/config.h"
#include "console/suite.h"
#include "engine/engine.h"
#include "fuzz/fuzz_support.h"
#include "io/log.h"
#include "position/tables.h"
#include "search/state.h"

namespace {

// The cap the configuration reader puts on piece values and on numbers.
constexpr int PIECE_VALUE_CAP = 100000;
constexpr int NUMBER_CAP = 99999999;

// The program-wide settings the configuration file may change, back to the
// program's start (the engine's own settings go with the engine).
void restore_settings() {
    set_default_values();
    log_wanted = 1;
    std::strcpy(log_file, "Vorn.log");
}

void run_config(const uint8_t* data, size_t size) {
    fuzz::write_file("Vorn.cfg", data, size);
    // a fresh engine for each file: its Vorn.cfg values start at 0
    const std::unique_ptr<engine> e = std::make_unique<engine>();
    {
        fuzz::quiet_stdout quiet;
        config(*e);
    }
    // what the reader may set stays within its limits
    for (int code = PAWN; code <= QUEEN; ++code) {
        fuzz::check(value_piece[code + 7] >= 0 && value_piece[code + 7] <= PIECE_VALUE_CAP, "White piece value",
                    std::to_string(value_piece[code + 7]));
        fuzz::check(value_piece[-code + 7] <= 0 && value_piece[-code + 7] >= -PIECE_VALUE_CAP, "Black piece value",
                    std::to_string(value_piece[-code + 7]));
    }
    fuzz::check(e->settings.null_move_reduction >= 0 && e->settings.null_move_reduction <= 9, "null-move reduction",
                std::to_string(e->settings.null_move_reduction));
    fuzz::check(log_wanted == 0 || log_wanted == 1, "logging flag");
    fuzz::check(std::memchr(log_file, '\0', sizeof log_file) != nullptr, "log file name without its end");
    const config_values& c = e->config;
    fuzz::check(c.book_depth >= 0 && c.book_depth <= NUMBER_CAP && c.hash_size >= 0 && c.hash_size <= NUMBER_CAP,
                "book depth or hash size");
    // The log is not opened: its name comes from the input and could point
    // anywhere on the machine.
    restore_settings();
}

void run_suite(const uint8_t* data, size_t size) {
    std::string suite(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i + 2 < suite.size(); ++i)
        if (suite[i] == ';' && suite[i + 1] == 'D' && suite[i + 2] > '3' && suite[i + 2] <= '9') suite[i + 2] = '3';
    fuzz::write_file("perftsuite.epd", reinterpret_cast<const uint8_t*>(suite.data()), suite.size());

    static position pos;
    init(&pos, fuzz::shared_record);
    fenread(&pos, START_FEN);
    {
        fuzz::quiet_stdout quiet;
        testmovegen(&pos);
    }
    const std::string problem = record_problem(&pos);
    fuzz::check(problem.empty(), "suite leaves a broken console position", problem);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_scratch_dir(argc, argv);
    setup_tables();
    restore_settings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] == 'S') run_suite(data + 1, size - 1);
    else run_config(data + 1, size - 1);
    return 0;
}
