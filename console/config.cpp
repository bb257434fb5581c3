#include "console/config.h"

#include <cstdio>

#include "engine/settings.h"
#include "io/files.h"
#include "io/lines.h"

namespace {

constexpr int LINE_CHARS = 249;

}  // namespace

int config(engine& e) {
    // a FIFO of that name would hold the start-up until someone wrote into
    // it: only a regular file is read, anything else is named as such
    const char* why = nullptr;
    FILE* f = io::open_regular_stream("Vorn.cfg", "r", &why);
    if (f == nullptr) {
        if (why == io::NOT_REGULAR) std::printf("warning: couldn't open Vorn.cfg (%s)", why);
        else std::printf("warning: couldn't open Vorn.cfg");
        return 0;
    }
    std::printf("loading: Vorn.cfg");
    char line[LINE_CHARS + 2];
    while (read_text_line(f, line, LINE_CHARS)) apply_config_line(e, line);
    if (std::fclose(f) != 0) std::printf("\nwarning while closing the file\n");
    return 0;
}
