// Splitting a command line into words and reading decimal numbers, for the
// UCI loop and the go driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace io {

// A character that separates words: a blank, a tab, a carriage return or a
// line end.
bool is_blank(char c);

// The words of a line (separated by blanks, tabs, carriage returns and line
// ends), each whole, whatever its length.
std::vector<std::string> words_of(const std::string& line);

// The number v (0 <= v <= cap) with one more decimal digit behind it: exact
// while it stays within cap, cap beyond it, so that a long run of digits
// saturates instead of overflowing.
template <typename T>
constexpr T append_digit(T v, int digit, T cap) {
    return v > cap / 10 || (v == cap / 10 && digit > cap % 10) ? cap : v * 10 + digit;
}

// True when a and b are the same text without regard to case, as option
// names and values are compared.
bool same_text(const std::string& a, const char* b);

// A decimal integer: leading blanks and a sign, then digits up to the first
// other character; no digits give 0. The value saturates at +-cap.
int64_t leading_number(const std::string& word, int64_t cap);

// True when the text is a count and nothing else: digits, with a plus sign
// before them at most (no blanks, no minus sign), as a spin option's value
// must be to be taken.
bool is_count(const std::string& text);

// Reads the number that follows the command word of line. False when there
// is none (no digits, trailing text such as "3abc", or a value beyond the
// range of an int).
bool read_int_argument(const char* line, int* out);

}  // namespace io
