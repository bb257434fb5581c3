// Runs every test after the start-up work the engine does once: the
// alignment table, the key tables and the default piece values.
#include <gtest/gtest.h>

#include <unistd.h>

#include "board/setup.h"
#include "io/input.h"
#include "position/tables.h"

int main(int argc, char** argv) {
    setup_tables();
    // Searches in the test process read their input from a pipe that stays
    // open and empty, whatever the test runner connects to standard input:
    // the end of input would stop every search at once.
    int quiet_input[2];
    if (pipe(quiet_input) == 0) io::use_input(quiet_input[0]);
    set_default_values();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
