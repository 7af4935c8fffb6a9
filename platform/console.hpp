// The console a program was started from.
#pragma once

namespace platform {

// True when standard input is a terminal a person types into.
bool StandardInputIsTerminal();

}  // namespace platform
