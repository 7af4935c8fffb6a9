/*
 * Opens a target with the opener named by KESTRIX_OPENER, or xdg-open when that is unset or empty.
 * The opener is found through PATH and gets the target as its only argument. The call waits for
 * the opener to end.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "platform/shell.hpp"

extern char** environ;

namespace platform {

bool ShellOpen(const std::string& target) {
  const char* opener = std::getenv("KESTRIX_OPENER");
  std::string program = opener && *opener ? opener : "xdg-open";
  std::string arg = target;
  // posix_spawnp takes non-const char pointers, so both texts are held in local strings that
  // outlive the call.
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  // True only when the opener itself exited normally with status 0.
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
