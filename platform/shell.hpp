// Opening a document or a web address with the desktop's handler. The target
// is passed as one argument to the opener, never through a shell.
#pragma once
#include <string>

namespace platform {

bool ShellOpen(const std::string& target);

}  // namespace platform
