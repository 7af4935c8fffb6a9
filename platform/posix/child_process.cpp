/*
 * Runs one child at a time with posix_spawnp, its standard input read from /dev/null. Its standard
 * output goes into a pipe whose read end the object keeps, and with CaptureWithErrors its error
 * output goes there too. Otherwise error output goes to errorFile_ when that is set. The child's
 * environment is ours, with the entries named in environment_ replaced. Wait polls until a
 * deadline, while Stop and Kill signal and then block until the child is reaped. The exit code is
 * that of a normal exit, else -1.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/child_process.hpp"
#include "platform/files.hpp"

extern char** environ;

namespace platform {

struct ChildProcess::State {
  pid_t pid = -1;
  int output = -1;  // read end of the captured output
  std::optional<int> exitCode;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
  Stop();
  if (state_->output >= 0) ::close(state_->output);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments, Output output,
                         std::string* error) {
  // A child that has ended but was not yet reaped by Wait, Stop or Kill still counts as running
  // here.
  if (state_->pid > 0) {
    if (error) *error = "a child still runs";
    return false;
  }
  // Drops the previous child's pipe and exit code, so they never leak into the new start.
  if (state_->output >= 0) ::close(state_->output);
  state_->output = -1;
  state_->exitCode.reset();
  pending_.clear();

  // argv points into words, which lives until the function returns, after the spawn.
  std::vector<std::string> words{NativePath(program)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  // Both ends are close-on-exec. The dup2 copies made in the child do not carry the flag, so the
  // child keeps only its standard output and error output.
  if (output != Output::Inherit && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output != Output::Inherit) {
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (output == Output::CaptureWithErrors) ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  }
  // Opened here rather than in the child, so that a file that cannot be
  // made fails the start instead of a child without its error output.
  int errorFd = -1;
  // errorFile_ is used only when error output is not already going into the pipe.
  if (output != Output::CaptureWithErrors && !errorFile_.empty()) {
    errorFd = ::open(NativePath(errorFile_).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errorFd < 0) {
      const std::string reason = std::strerror(errno);
      ::posix_spawn_file_actions_destroy(&actions);
      for (int fd : pipeFds)
        if (fd >= 0) ::close(fd);
      if (error) *error = "cannot make " + errorFile_ + ": " + reason;
      return false;
    }
    ::posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
  }
  // Our environment with the child's own variables in place of ours.
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // An entry is replaced when it starts with a name from environment_ and "=". With environment_
    // {"LANG", "C"}, our "LANG=..." is dropped and "LANG=C" is added below.
    for (const auto& [name, value] : environment_) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) variables.push_back(entry);
  }
  for (const auto& [name, value] : environment_) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH when the program has no slash. It returns the error number rather
  // than setting errno, hence strerror(rc).
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  // Our copy of the write end must close, or ReadOutput would never see the end after the child
  // exits.
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  if (errorFd >= 0) ::close(errorFd);
  if (rc != 0) {
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
    if (error) *error = "cannot start " + words[0] + ": " + std::strerror(rc);
    return false;
  }
  state_->pid = pid;
  state_->output = pipeFds[0];
  return true;
}

// Returns 0 both at the end of the output and on an error other than EINTR. It blocks until the
// child writes or closes its end.
std::size_t ChildProcess::ReadOutput(char* buffer, std::size_t size) {
  if (state_->output < 0) return 0;
  for (;;) {
    const ssize_t n = ::read(state_->output, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return 0;
  }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  // With no child this returns the stored code, or nullopt if nothing ever ran.
  if (state_->pid <= 0) return state_->exitCode;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(state_->pid, &status, WNOHANG);
    // A waitpid failure other than EINTR also ends the child's record, with -1 as its code.
    if (done == state_->pid || (done < 0 && errno != EINTR)) {
      state_->exitCode = done == state_->pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      state_->pid = -1;
      return state_->exitCode;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Polls every 5 ms, so a timeout is kept to within a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

namespace {

// Sends `signal` to the child and waits for its end.
void EndWith(pid_t& pid, std::optional<int>& exitCode, int signal) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  int status = 0;
  // Retries only when interrupted by a signal, and blocks with no limit.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid = -1;
}

}  // namespace

void ChildProcess::Stop() { EndWith(state_->pid, state_->exitCode, SIGTERM); }

void ChildProcess::Kill() { EndWith(state_->pid, state_->exitCode, SIGKILL); }

bool ChildProcess::Running() const { return state_->pid > 0; }

}  // namespace platform
