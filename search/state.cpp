#include "search/state.h"

int CONSOLE = 1;
int Null_move = 1;
int QS_SEARCH = 1;
int64_t calctime = 15000;
int a_depth = 64;
