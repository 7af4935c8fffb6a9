// Runs a check as an ordinary user. A privileged process reads every file, so
// the cases of a file that cannot be read need a process that cannot: when
// the tests run as root, the check runs in a child process that has dropped
// to the user "nobody" (its memory a copy of the test's).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace sparrel::test {

inline constexpr unsigned kNobody = 65534;

// 0 when `check` returned true; otherwise non-zero.
inline int AsUnprivilegedUser(const std::function<bool()>& check) {
  if (::getuid() != 0) return check() ? 0 : 1;
  const pid_t child = ::fork();
  if (child < 0) return 4;
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

}  // namespace sparrel::test
