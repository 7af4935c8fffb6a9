// Starting another program and leaving it running (the shell's execute on
// Windows). The arguments are passed as a vector, never through a shell.
#pragma once
#include <string>
#include <vector>

namespace platform {

// Starts `program` with `arguments` in `workingFolder` (none: the current
// one), in a session of its own and with no standard input; does not wait.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder);

}  // namespace platform
