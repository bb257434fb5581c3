// The configuration file read once at start-up.
#pragma once

struct engine;

// Reads Vorn.cfg from the current directory into the settings (each line by
// the settings table's Vorn.cfg keys) and prints one status text without a
// line end.
int config(engine& e);
