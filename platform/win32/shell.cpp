#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "platform/child_process.hpp"
#include "platform/shell.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

// KESTRIX_OPENER names a program that opens targets in place of the shell
// (tests, headless runs): it gets the target as its one argument.
bool RunOpener(const std::string& opener, const std::string& target) {
  std::wstring line = win32::Widen(QuoteCommandLine({opener, target}));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  CloseHandle(info.hThread);
  DWORD code = 1;
  const bool ended = WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  return ended && code == 0;
}

}  // namespace

// The document or web address goes to the shell as the file to open, never
// into a command line.
bool ShellOpen(const std::string& target) {
  if (const char* opener = std::getenv("KESTRIX_OPENER"); opener && *opener) return RunOpener(opener, target);
  const auto result = ShellExecuteW(nullptr, L"open", win32::Widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace platform
