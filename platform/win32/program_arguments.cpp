#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include "platform/program_arguments.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) words.push_back(win32::Narrow(wide[i]));
  ::LocalFree(wide);
  return words;
}

}  // namespace platform
