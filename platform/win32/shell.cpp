#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "platform/child_process.hpp"
#include "platform/shell.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

// KESTRIX_OPENER names a program that opens targets in place of the shell
// (tests, headless runs): it gets the target as its one argument, and writes
// where we write.
bool RunOpener(const std::string& opener, const std::string& target) {
  ChildProcess program;
  return program.Start(opener, {target}, ChildProcess::Output::Inherit) && program.Wait() == 0;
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
