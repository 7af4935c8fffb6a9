// Runs this test program again as a second process, limited to one test by
// a gtest filter, with extra environment variables: for services whose point
// is what another process sees (a named lock). Returns the child's exit code
// (gtest's: 0 when its test passed), or -1 when it could not be run.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace sparrel::test {

// Sets an environment variable for this process (and the children it starts)
// until the end of the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old, hadOld_ = true;
    Set(value.c_str());
  }
  ~ScopedEnvironment() { Set(hadOld_ ? old_.c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const char* value) {
#if defined(_WIN32)
    ::_putenv_s(name_.c_str(), value ? value : "");  // an empty value removes it
#else
    if (value)
      ::setenv(name_.c_str(), value, 1);
    else
      ::unsetenv(name_.c_str());
#endif
  }
  std::string name_, old_;
  bool hadOld_ = false;
};

inline int RunThisTestProgram(const std::string& testFilter, const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::unique_ptr<ScopedEnvironment>> scoped;
  for (const auto& [name, value] : env) scoped.push_back(std::make_unique<ScopedEnvironment>(name, value));
  const std::string filter = "--gtest_filter=" + testFilter;
#if defined(_WIN32)
  wchar_t self[MAX_PATH * 4];
  if (::GetModuleFileNameW(nullptr, self, MAX_PATH * 4) == 0) return -1;
  std::wstring command = L"\"" + std::wstring(self) + L"\" " + std::wstring(filter.begin(), filter.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return -1;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
#else
  std::string self = "/proc/self/exe";
  std::vector<char*> argv = {self.data(), const_cast<char*>(filter.c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
#endif
}

}  // namespace sparrel::test
