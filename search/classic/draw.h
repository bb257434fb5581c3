// The Classic search's draw rule, and the note it leaves for the table of
// how far back a draw looked (search/classic/table_use.h).
#pragma once

#include "position/data.h"
#include "search/classic/classic_state.h"

// 1 when the position is drawn by the fifty-move rule or by a repetition of a
// position in the undo stack (one earlier occurrence is enough).
int check_draw(const position* pos);

// The undo-stack index a draw found at pos (check_draw said 1) looked back to.
int draw_reference(const position* pos);

// Notes a draw found at pos for the nodes above. Draws are rare among the
// nodes, so this stays out of the searches' own code.
[[gnu::cold]] void note_draw(classic_state& c, const position* pos);
