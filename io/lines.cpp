/*
 * Reads a line one character at a time: with keep 3, "abcde" is stored as "abc".
 */
#include "io/lines.h"

bool read_text_line(FILE* f, char* buf, size_t keep) {
    size_t n = 0;
    int c = std::fgetc(f);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::fgetc(f))
        if (n < keep) buf[n++] = static_cast<char>(c);
    if (c == '\n') buf[n++] = '\n';
    buf[n] = '\0';
    return true;
}
