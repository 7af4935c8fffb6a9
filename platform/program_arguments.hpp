// A program's own command line, as texts of the platform layer. On Windows
// the C runtime's narrow argv is in the system's ANSI code page and loses
// what that page cannot hold, so the wide command line is read and turned
// into the mail client's code page instead.
#pragma once
#include <string>
#include <vector>

namespace platform {

// argv[0] and every argument; main()'s own argc and argv serve where the
// system gives them in the right form already.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform
