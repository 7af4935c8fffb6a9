// A server program of ours run for one test: started with its arguments,
// its address taken from its "listening on URL/" line, its later output read
// away so it never blocks on a full pipe, stopped with SIGTERM.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sparrel::test {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // "http://127.0.0.1:PORT", without a trailing "/".
  const std::string& BaseUrl() const { return baseUrl_; }

  void Start(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    out_ = ::fdopen(pipeFds[0], "r");
    char line[512];
    while (std::fgets(line, sizeof line, out_)) {
      std::string text(line);
      if (text.rfind("listening on ", 0) != 0) continue;
      baseUrl_ = text.substr(13);
      while (!baseUrl_.empty() && (baseUrl_.back() == '\n' || baseUrl_.back() == '/')) baseUrl_.pop_back();
      drain_ = std::thread([this] {
        char rest[512];
        while (std::fgets(rest, sizeof rest, out_)) {
        }
      });
      return;
    }
    Stop();
    throw std::runtime_error(args[0] + " did not start");
  }

  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (drain_.joinable()) drain_.join();
    if (out_) std::fclose(out_);
    out_ = nullptr;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* out_ = nullptr;
  std::thread drain_;
  std::string baseUrl_;
};

}  // namespace sparrel::test
