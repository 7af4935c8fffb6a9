/*
 * Overwrites an existing variable, and is true when setenv succeeds.
 */
#include <cstdlib>

#include "platform/environment.hpp"

namespace platform {

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

}  // namespace platform
