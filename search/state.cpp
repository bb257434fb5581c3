#include "search/state.h"

#include <sys/time.h>


int CONSOLE = 1;
int Null_move = 1;
int QS_SEARCH = 1;
int64_t calctime = 15000;
int a_depth = 64;

uint32_t get_ms() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000U + static_cast<uint64_t>(tv.tv_usec) / 1000U);
}

double seconds_since(uint32_t start) { return static_cast<double>(static_cast<uint32_t>(get_ms() - start)) / 1000.0; }
