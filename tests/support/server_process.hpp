// A server program of ours run for one test: started with its arguments,
// its address taken from its "listening on URL/" line, its later output read
// away so it never blocks on a full pipe, stopped at the end.
#pragma once
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.hpp"

namespace sparrel::test {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // "http://127.0.0.1:PORT", without a trailing "/".
  const std::string& BaseUrl() const { return baseUrl_; }

  // args[0] is the program.
  void Start(const std::vector<std::string>& args) {
    std::string error;
    if (!child_.Start(args.at(0), {args.begin() + 1, args.end()}, platform::ChildProcess::Output::Capture, &error))
      throw std::runtime_error(error);
    while (const auto line = child_.ReadLine()) {
      if (line->rfind("listening on ", 0) != 0) continue;
      baseUrl_ = line->substr(13);
      while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
      drain_ = std::thread([this] {
        char rest[512];
        while (child_.ReadOutput(rest, sizeof rest) > 0) {
        }
      });
      return;
    }
    Stop();
    throw std::runtime_error(args[0] + " did not start");
  }

  void Stop() {
    child_.Stop();
    if (drain_.joinable()) drain_.join();
  }

 private:
  platform::ChildProcess child_;
  std::thread drain_;
  std::string baseUrl_;
};

}  // namespace sparrel::test
