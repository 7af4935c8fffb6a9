// Runs this test program again as a second process, limited to one test by
// a gtest filter, with extra environment variables: for services whose point
// is what another process sees (a named lock). Returns the child's exit code
// (gtest's: 0 when its test passed), or -1 when it could not be run.
#pragma once
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/environment.hpp"
#include "platform/module.hpp"

namespace sparrel::test {

// Sets an environment variable for this process (and the children it starts)
// until the end of the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old, hadOld_ = true;
    platform::SetEnvironmentValue(name_, value);
  }
  ~ScopedEnvironment() {
    if (hadOld_)
      platform::SetEnvironmentValue(name_, old_);
    else
      platform::RemoveEnvironmentValue(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_, old_;
  bool hadOld_ = false;
};

inline int RunThisTestProgram(const std::string& testFilter, const std::vector<std::pair<std::string, std::string>>& env) {
  platform::ChildProcess self;
  for (const auto& [name, value] : env) self.SetEnvironment(name, value);
  if (!self.Start(platform::ExecutablePath(), {"--gtest_filter=" + testFilter}, platform::ChildProcess::Output::Inherit))
    return -1;
  return self.Wait().value_or(-1);
}

}  // namespace sparrel::test
