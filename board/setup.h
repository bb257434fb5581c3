// The tables of the board layer that are built once at start-up.
#pragma once

// Builds the tables every part of the engine reads: the alignment table (with
// the square-set tables of the leaf counter) and the keys. Called once per
// process, before any position is set up.
void setup_tables();
