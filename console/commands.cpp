#include "console/console.h"

#include <cstdio>

#include "console/help.h"

namespace {

void cmd_help(position*, const char*) { print_help(); }

}  // namespace

const console_command diagnostic_commands[] = {
    {"help", cmd_help},
};
const int diagnostic_command_count = sizeof diagnostic_commands / sizeof diagnostic_commands[0];
