// Runs a check as an ordinary user. A privileged process reads every file, so
// the cases of a file that cannot be read need a process that cannot: when
// the tests run as root, the check runs in a child process that has dropped
// to the user "nobody" (its memory a copy of the test's). Windows has neither
// these permission bits nor such a user: a test that needs them starts with
// SPARREL_SKIP_WITHOUT_POSIX_PERMISSIONS(), which skips it there.
#pragma once
#include <functional>

#if defined(_WIN32)
#define SPARREL_SKIP_WITHOUT_POSIX_PERMISSIONS() \
  GTEST_SKIP() << "POSIX file permissions and an unprivileged user do not exist on Windows"
#else
#include <sys/wait.h>
#include <unistd.h>
#define SPARREL_SKIP_WITHOUT_POSIX_PERMISSIONS() static_cast<void>(0)
#endif

namespace sparrel::test {

inline constexpr unsigned kNobody = 65534;

// 0 when `check` returned true; otherwise non-zero.
inline int AsUnprivilegedUser(const std::function<bool()>& check) {
#if defined(_WIN32)
  static_cast<void>(check);
  return 5;  // no such user here; the tests that call this skip first
#else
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
#endif
}

}  // namespace sparrel::test
