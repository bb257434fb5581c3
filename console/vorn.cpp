// The vorn program.
#include "console/console.h"

int main() { return vorn_main(); }
