/*
 * Turns steady-clock readings into whole milliseconds, and their differences into seconds.
 */
#include "io/clock.h"

#include <chrono>

uint64_t now_ms() {
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}

// The subtraction is unsigned, so a start later than now wraps to a huge value.
double seconds_since(uint64_t start) { return static_cast<double>(now_ms() - start) / 1000.0; }
