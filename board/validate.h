// A from-scratch check of a position record's layout, for debug builds and
// the tests.
#pragma once

#include <string>

#include "position/data.h"

// Empty when the board, slots, piece list, counts, king squares and square
// sets agree with each other; otherwise a text naming the first fault found.
std::string record_problem(const position* p);

// In debug and sanitizer builds every move made or taken back is checked, so
// that a fault shows where it happens; release builds check nothing.
#ifdef VORN_CHECK_RECORD
#include <cassert>
#include <cstdio>
#define VORN_ASSERT_RECORD(p)                                                    \
    do {                                                                         \
        const std::string vorn_problem = record_problem(p);                      \
        if (!vorn_problem.empty()) {                                             \
            std::fprintf(stderr, "position record broken: %s\n",                \
                         vorn_problem.c_str());                                  \
            assert(!"position record broken");                                   \
        }                                                                        \
    } while (0)
#else
#define VORN_ASSERT_RECORD(p) ((void)0)
#endif
