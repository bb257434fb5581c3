// Reading decimal numbers that stop at a cap: every figure up to the cap is
// read exactly, and only longer ones saturate.
#include "io/words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(WordsNumber, ExactUpToTheCapThenSaturated) {
    struct Case {
        const char* text;
        int64_t cap;
        int64_t value;
    };
    const Case cases[] = {
        {"99999990", 99999999, 99999990},
        {"99999998", 99999999, 99999998},
        {"99999999", 99999999, 99999999},
        {"100000000", 99999999, 99999999},
        {"999999990123", 99999999, 99999999},
        {"-99999995", 99999999, -99999995},
        {"  +12345x", 99999999, 12345},
        {"1234", 1234, 1234},
        {"1235", 1234, 1234},
        {"12340", 1234, 1234},
        {"999999999999999", 1000000000000000, 999999999999999},
        {"1000000000000001", 1000000000000000, 1000000000000000},
        {"", 99999999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(io::leading_number(c.text, c.cap), c.value);
    }
}

// Digit by digit: a figure at the cap stays there whatever follows.
TEST(WordsNumber, AppendDigitStaysAtTheCap) {
    EXPECT_EQ(io::append_digit(9999999, 8, 99999999), 99999998);
    EXPECT_EQ(io::append_digit(9999999, 9, 99999999), 99999999);
    EXPECT_EQ(io::append_digit(10000000, 0, 99999999), 99999999);
    EXPECT_EQ(io::append_digit(99999999, 0, 99999999), 99999999);
    EXPECT_EQ(io::append_digit(0, 7, 99999999), 7);
    EXPECT_EQ(io::append_digit(0, 0, 0), 0);
    EXPECT_EQ(io::append_digit(0, 1, 0), 0);
}

}  // namespace
