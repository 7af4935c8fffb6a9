/*
 * Starts a program in a new session with posix_spawn, with stdin read from /dev/null and
 * optionally a working folder. It reports only whether the spawn call succeeded and never waits
 * for the child.
 */
#include "platform/program_start.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include "platform/files.hpp"

extern char** environ;

namespace platform {

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder) {
  // argv[0] is the program path itself; posix_spawn takes it as a path and does no PATH search.
  std::vector<std::string> words{NativePath(program)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attr);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The working folder is applied in the child before the program runs.
  if (!workingFolder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, NativePath(workingFolder).c_str());
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, words[0].c_str(), &actions, &attr, argv.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

}  // namespace platform
