#include <windows.h>

#include <cstdlib>

#include "platform/environment.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

// The C runtime keeps a copy of the environment of its own (what getenv
// reads); _wputenv_s changes that copy and the process's, so both agree.
bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return false;
  return ::_wputenv_s(win32::Widen(name).c_str(), win32::Widen(value).c_str()) == 0;
}

}  // namespace platform
