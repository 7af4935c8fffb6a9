/*
 * Starts a program without waiting for it: the executable path and a quoted command line go to
 * CreateProcessW, and only whether the start succeeded is reported.
 */
#include <windows.h>

#include "platform/child_process.hpp"
#include "platform/files.hpp"
#include "platform/program_start.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder) {
  // The native program path is also the first word, so the child's argument zero names the program
  // it runs.
  std::vector<std::string> words{NativePath(program)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::wstring path = win32::Widen(words[0]);
  // Not const: CreateProcessW may write into the command line buffer it is given.
  std::wstring line = win32::Widen(QuoteCommandLine(words));
  const std::wstring folder = workingFolder.empty() ? std::wstring() : win32::Widen(NativePath(workingFolder));
  // No standard input: the child's standard handles are not this process's.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info))
    return false;
  // Both handles are closed at once, so no exit code or wait is kept for the child.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

}  // namespace platform
