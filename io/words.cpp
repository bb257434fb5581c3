/*
 * Cuts command text into words and reads integers from it, with two attitudes to bad text.
 * leading_number takes whatever digits it finds and saturates, while is_count and
 * read_int_argument refuse malformed text outright.
 */
#include "io/words.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace io {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const size_t b = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        // Trailing blanks would otherwise add an empty word: for "go " the second pass ends with b
        // and i both 3.
        if (i > b) words.emplace_back(line, b, i - b);
    }
    return words;
}

int64_t leading_number(const std::string& w, int64_t cap) {
    size_t i = 0;
    while (i < w.size() && is_blank(w[i])) ++i;
    bool negative = false;
    if (i < w.size() && (w[i] == '-' || w[i] == '+')) negative = w[i++] == '-';
    int64_t v = 0;
    // With cap 100, "123" runs 1, 12, then 100, and further digits leave it there.
    for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) v = append_digit(v, w[i] - '0', cap);
    return negative ? -v : v;
}

bool is_count(const std::string& text) {
    size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
    // Refuses empty text and a lone "+".
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

bool same_text(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both texts must end together, so a mere prefix does not match.
    return i == a.size() && b[i] == '\0';
}

namespace {
bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\n' || c == '\r' || c == '\0'; }
}  // namespace

bool read_int_argument(const char* line, int* out) {
    while (is_space_or_tab(*line)) ++line;
    while (!is_space_or_tab(*line) && !is_line_end(*line)) ++line;
    while (is_space_or_tab(*line)) ++line;
    const char* digits = line;
    if (*digits == '+' || *digits == '-') ++digits;
    // Tested before strtol, which would skip a line end too and take a number from the following
    // line.
    if (*digits < '0' || *digits > '9') return false;
    // strtol never clears errno, so an old ERANGE would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(line, &end, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    // "3abc" is no number: the digits must end the word
    if (!is_space_or_tab(*end) && !is_line_end(*end)) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace io
