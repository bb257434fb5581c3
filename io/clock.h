// The one clock of every deadline and every elapsed time.
#pragma once

#include <cstdint>

// Milliseconds on the monotonic clock. It never wraps and never goes back
// when the wall clock is set, so deadlines and differences stay right.
uint64_t now_ms();
// Seconds since a reading of now_ms, as printed by the timings.
double seconds_since(uint64_t start);
