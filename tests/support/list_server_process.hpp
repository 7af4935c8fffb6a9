// A real sparrel-list-server for one test: started on 127.0.0.1 with a free
// port on a temporary list file and state folder, stopped and cleaned up at
// the end of the test.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.hpp"

extern char** environ;

namespace sparrel::test {

class ListServerProcess {
 public:
  explicit ListServerProcess(const std::string& list, const std::vector<std::string>& options = {}) {
    static std::mt19937_64 rng{std::random_device{}()};
    dir_ = std::filesystem::temp_directory_path() / ("sparrel-listserver-" + std::to_string(rng()));
    std::filesystem::create_directories(dir_);
    WriteList(list);
    std::vector<std::string> args{SPARREL_LIST_SERVER, "--list", ListFile(), "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    args_ = args;
    Start(args);
  }
  ~ListServerProcess() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ListServerProcess(const ListServerProcess&) = delete;
  ListServerProcess& operator=(const ListServerProcess&) = delete;

  const std::string& BaseUrl() const { return baseUrl_; }
  std::string VersionPageUrl() const { return baseUrl_ + "/version.html"; }
  std::string HostAndPort() const { return baseUrl_.substr(7); }
  std::string ListFile() const { return (dir_ / "list.txt").string(); }
  void WriteList(const std::string& list) const { std::ofstream(ListFile(), std::ios::binary) << list; }
  std::string ReadList() const {
    std::ifstream f(ListFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Stops the server as SIGTERM does and starts it again on the same list
  // file and state folder (on another free port).
  void Restart() {
    Stop();
    Start(args_);
  }
  // A loopback-only request of the server ("/admin/rebuild", ...): the body.
  std::string Get(const std::string& path) const {
    const auto response = platform::NewHttpClient()->Get(baseUrl_ + path, platform::HttpRequestOptions{});
    if (!response.Ok()) throw std::runtime_error("list server: " + response.errorText);
    return response.body;
  }

 private:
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
      // Later output is read away so the server never blocks on a full pipe.
      drain_ = std::thread([this] {
        char rest[512];
        while (std::fgets(rest, sizeof rest, out_)) {
        }
      });
      return;
    }
    throw std::runtime_error("sparrel-list-server did not start");
  }

  std::filesystem::path dir_;
  std::vector<std::string> args_;
  pid_t pid_ = -1;
  std::FILE* out_ = nullptr;
  std::thread drain_;
  std::string baseUrl_;
};

}  // namespace sparrel::test
