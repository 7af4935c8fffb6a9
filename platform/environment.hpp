// The process's environment variables, which its children inherit.
#pragma once
#include <string>

namespace platform {

// Sets `name` to `value` for this process (std::getenv sees it) and for the
// programs it starts later. False when the system refuses.
bool SetEnvironmentValue(const std::string& name, const std::string& value);

}  // namespace platform
