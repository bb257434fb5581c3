/*
 * Fills the alignment table, then draws the random hash keys.
 */
#include "board/setup.h"

#include "board/attack.h"
#include "board/hash.h"

void setup_tables() {
    init_alignment();
    init_hash();
}
