/*
 * Terminals here need no UTF-8 or output-mode switch, so both hooks do nothing.
 */
#include "platform/console.hpp"

#include <unistd.h>

#include <iostream>

namespace platform {

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

void UseUtf8Console() {}

void WriteStandardOutputAsIs() {}

std::istream& ConsoleInput() { return std::cin; }

}  // namespace platform
