// sparrel-list-server under load: requests per second of the version page and
// of spam registrations over 4 kept-alive connections, first alone, then
// while 100 connections that send nothing stay open (each one the server
// closes for idling is opened again at once).
//
//   sparrel-listserver-bench [REQUESTS]   (per kind and run; default 4000)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/list_server_load.hpp"
#include "tests/support/list_server_process.hpp"

namespace {

using sparrel::test::LoadResult;

constexpr int kClients = 4, kIdle = 100;

void Report(const char* what, const LoadResult& r) {
  std::printf("  %-24s %6d answered %4d failed  %8.3f s  %10.0f requests/s\n", what, r.answered, r.failed, r.seconds,
              r.seconds > 0 ? r.answered / r.seconds : 0.0);
}

void Run(int port, int perClient, int round) {
  const auto version = sparrel::test::RunRequests(
      port, kClients, perClient, [](int, int) { return std::string("/version.html"); },
      [](const std::string& body) { return body.find("<font") != std::string::npos; });
  Report("version page", version);
  const auto registrations = sparrel::test::RunRequests(
      port, kClients, perClient,
      [round](int client, int i) {
        return "/regist.cgi?IP=198.51.100." + std::to_string(i % 250 + 1) + "&ID=bench" + std::to_string(round) + "-" +
               std::to_string(client);
      },
      [](const std::string& body) { return body.find("OK: Request Accepted.") != std::string::npos; });
  Report("registrations", registrations);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  const int requests = argc > 1 ? std::max(kClients, std::atoi(argv[1])) : 4000;
  sparrel::test::ListServerProcess server("192.0.2.1\n192.0.2.2\n");
  const std::string hostPort = server.HostAndPort();
  const int port = std::stoi(hostPort.substr(hostPort.rfind(':') + 1));
  std::printf("sparrel-list-server on 127.0.0.1:%d, %d requests of each kind over %d kept-alive connections\n", port,
              requests, kClients);
  std::printf("no idle connections:\n");
  Run(port, requests / kClients, 0);
  {
    sparrel::test::IdleConnections idle(port, kIdle, /*keepOpen=*/true);
    std::printf("%d idle connections open (%d connected now):\n", kIdle, idle.Connected());
    Run(port, requests / kClients, 1);
    std::printf("  idle connections closed by the server and opened again: %d\n", idle.Reopened());
  }
  return 0;
}
