// A real sparrel-list-server for one test: started on 127.0.0.1 with a free
// port on a temporary list file and state folder, stopped and cleaned up at
// the end of the test.
#pragma once
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/http_client.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace sparrel::test {

class ListServerProcess {
 public:
  explicit ListServerProcess(const std::string& list, const std::vector<std::string>& options = {}) {
    dir_ = MakeTempFolder("sparrel-listserver");
    WriteList(list);
    std::vector<std::string> args{SPARREL_LIST_SERVER, "--list", ListFile(), "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    args_ = args;
    try {
      process_.Start(args);
    } catch (...) {
      // No destructor runs for a constructor that throws: a refused start
      // must not leave its folder behind.
      platform::RemoveFolderTree(dir_);
      throw;
    }
  }
  ~ListServerProcess() {
    process_.Stop();
    platform::RemoveFolderTree(dir_);
  }
  ListServerProcess(const ListServerProcess&) = delete;
  ListServerProcess& operator=(const ListServerProcess&) = delete;

  const std::string& BaseUrl() const { return process_.BaseUrl(); }
  std::string VersionPageUrl() const { return BaseUrl() + "/version.html"; }
  std::string HostAndPort() const { return BaseUrl().substr(7); }
  std::string ListFile() const { return dir_ + "list.txt"; }
  void WriteList(const std::string& list) const { std::ofstream(ListFile(), std::ios::binary) << list; }
  std::string ReadList() const {
    std::ifstream f(ListFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Stops the server as SIGTERM does and starts it again on the same list
  // file and state folder (on another free port).
  void Restart() {
    process_.Stop();
    process_.Start(args_);
  }
  // A loopback-only request of the server ("/admin/rebuild", ...): the body.
  std::string Get(const std::string& path) const {
    const auto response = platform::NewHttpClient()->Get(BaseUrl() + path, platform::HttpRequestOptions{});
    if (!response.Ok()) throw std::runtime_error("list server: " + response.errorText);
    return response.body;
  }

 private:
  std::string dir_;  // ends in the separator
  std::vector<std::string> args_;
  ServerProcess process_;
};

}  // namespace sparrel::test
