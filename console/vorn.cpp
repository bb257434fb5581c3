// The vorn program: the start-up, the console, and UCI mode when the console
// reads "uci".
#include "console/console.h"
#include "uci/uci.h"

int main() {
    static position console_pos;
    start_up(&console_pos);
    if (console_loop(&console_pos) == console_end::uci) uci();
    return 0;
}
