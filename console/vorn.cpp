// The vorn program: the start-up, the console, and UCI mode when the console
// reads "uci".
#include "console/console.h"
#include "uci/uci.h"

int main() {
    static position console_pos;
    // one search context for the whole run: the console's searches and then
    // the GUI's use it in turn
    static search_context search;
    start_up(&console_pos);
    if (console_loop(&console_pos, &search) == console_end::uci) uci(&search);
    return 0;
}
