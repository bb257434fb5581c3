// Reading text files line by line.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads one line of f into buf: its first `keep` characters, then a line end
// when the line had one, then the terminating zero (buf has room for
// keep + 2). The rest of a longer line is skipped, so it is never taken as a
// line of its own; a NUL byte inside a line is stored like any character and
// cannot swallow the next line. False at the end of the file.
bool read_text_line(FILE* f, char* buf, size_t keep);
