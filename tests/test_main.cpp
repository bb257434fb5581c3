// Runs every test after the start-up work the engine does once: the
// alignment table, the key tables and the default piece values.
#include <gtest/gtest.h>

#include "console/console.h"
#include "eval/tables.h"

int main(int argc, char** argv) {
    setup_tables();
    set_default_values();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
