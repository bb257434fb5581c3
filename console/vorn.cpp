// The vorn program: the start-up, then the console until "quit" or "uci".
#include "console/console.h"

int main() {
    static position console_pos;
    start_up(&console_pos);
    // UCI mode takes over here once the protocol loop exists
    if (console_loop(&console_pos) == console_end::uci) return 0;
    return 0;
}
