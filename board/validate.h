// A from-scratch check of a position record's layout, for debug builds and
// the tests.
#pragma once

#include "position/data.h"

// Null when the board, slots, piece list, counts, king squares and square
// sets agree with each other; otherwise a text naming the first fault found
// (kept in a buffer that the next call overwrites).
const char* record_problem(const position* p);

// In debug and sanitizer builds every move made or taken back is checked, so
// that a fault shows where it happens; release builds check nothing.
#ifdef VORN_CHECK_RECORD
#include <cassert>
#include <cstdio>
#define VORN_ASSERT_RECORD(p)                                                    \
    do {                                                                         \
        if (const char* vorn_problem = record_problem(p)) {                      \
            std::fprintf(stderr, "position record broken: %s\n", vorn_problem);  \
            assert(!"position record broken");                                   \
        }                                                                        \
    } while (0)
#else
#define VORN_ASSERT_RECORD(p) ((void)0)
#endif
