// sparrel-list-server as a public service meets it: clients that connect and
// say nothing, many at once, must not keep real requests waiting; and a
// mistyped start is refused instead of serving the wrong thing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/list_server_load.hpp"
#include "tests/support/list_server_process.hpp"

namespace sparrel {
namespace {

using test::ListServerProcess;

int PortOf(const ListServerProcess& server) { return std::stoi(server.HostAndPort().substr(server.HostAndPort().rfind(':') + 1)); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ListServerLoad, VersionPageAndRegistrationsAreServedWhileHundredConnectionsIdle) {
  ListServerProcess server("192.0.2.1\n192.0.2.2\n");
  const int port = PortOf(server);
  test::IdleConnections idle(port, 100, /*keepOpen=*/false);
  ASSERT_EQ(idle.Connected(), 100);

  // Each request must be answered within the client's 3 s time-outs, far
  // less than the idle clients could hold the server if they took its threads.
  const auto version = test::RunRequests(
      port, 4, 25, [](int, int) { return std::string("/version.html"); },
      [](const std::string& body) { return Has(body, "<font color=\"#FFFFFF\"> "); });
  EXPECT_EQ(version.answered, 100);
  EXPECT_EQ(version.failed, 0);
  const auto registrations = test::RunRequests(
      port, 4, 25,
      [](int client, int i) {
        return "/regist.cgi?IP=198.51.100." + std::to_string(i + 1) + "&ID=client" + std::to_string(client);
      },
      [](const std::string& body) { return Has(body, "OK: Request Accepted."); });
  EXPECT_EQ(registrations.answered, 100);
  EXPECT_EQ(registrations.failed, 0);
  EXPECT_TRUE(Has(server.Get("/admin/counts"), "198.51.100.25 4\n"));
}

// Whether the server closes `fd` within `limit`: a silent client gets nothing but the end.
bool ClosedWithin(int fd, std::chrono::seconds limit) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(limit).count())) <= 0) return false;
  char byte;
  return ::recv(fd, &byte, 1, 0) == 0;
}

TEST(ListServerLoad, SilentConnectionsAreClosedBeforeAndBetweenRequests) {
  ListServerProcess server("192.0.2.1\n", {"--idle-timeout", "1"});
  const int port = PortOf(server);
  const int never = test::ConnectLoopback(port);
  ASSERT_GE(never, 0);
  EXPECT_TRUE(ClosedWithin(never, std::chrono::seconds(10)));
  ::close(never);

  // A kept-alive connection that falls silent after one answered request.
  const int once = test::ConnectLoopback(port);
  ASSERT_GE(once, 0);
  const std::string request = "GET /version.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(once, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  std::string reply;
  char buffer[4096];
  while (!Has(reply, "</html>\r\n")) {
    const ssize_t n = ::recv(once, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0) << reply;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(Has(reply, "HTTP/1.1 200 OK"));
  EXPECT_TRUE(ClosedWithin(once, std::chrono::seconds(10)));
  ::close(once);
}

// Registrations are counted in memory and saved in the background; a server
// that is stopped must still have saved every registration it accepted.
TEST(ListServerLoad, RegistrationsAcceptedBeforeAStopAreCountedAfterIt) {
  ListServerProcess server("192.0.2.1\n");
  EXPECT_TRUE(Has(server.Get("/regist.cgi?IP=198.51.100.7,198.51.100.8&ID=one"), "OK: Request Accepted."));
  server.Restart();
  const std::string counts = server.Get("/admin/counts");
  EXPECT_TRUE(Has(counts, "198.51.100.7 1")) << counts;
  EXPECT_TRUE(Has(counts, "198.51.100.8 1")) << counts;
}

struct Outcome {
  int exitCode = -1;
  std::string errors;
};

// Runs the server with `args`, reads its error output and waits at most 10 s
// for it to end (a server that starts after all is stopped and reported as -1).
Outcome RunServer(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<std::string> all{SPARREL_LIST_SERVER};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  Outcome outcome;
  if (rc != 0) {
    ::close(pipeFds[0]);
    return outcome;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buffer[1024];
  for (;;) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      outcome.errors.append(buffer, static_cast<std::size_t>(n));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGTERM);
      break;
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.exitCode = std::chrono::steady_clock::now() > deadline || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
  return outcome;
}

TEST(ListServerOptions, PortsOutsideTheRangeAndAMissingListAreRefused) {
  const std::string list = (std::filesystem::temp_directory_path() / ("sparrel-options-" + std::to_string(::getpid()) + ".txt")).string();
  std::ofstream(list) << "192.0.2.1\n";
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--list", list, "--port", "65536"}, "--port must be a number from 0 to 65535, not \"65536\""},
      {{"--list", list, "--port", "70000"}, "--port must be a number from 0 to 65535, not \"70000\""},
      {{"--list", list, "--port", "-1"}, "--port must be a number from 0 to 65535, not \"-1\""},
      {{"--list", list, "--port", "80x"}, "--port must be a number from 0 to 65535, not \"80x\""},
      {{"--list", "/nonexistent/sparrel-list.txt", "--port", "0"},
       "the list file /nonexistent/sparrel-list.txt does not exist"},
      {{"--list", "/tmp", "--port", "0"}, "the list file /tmp is not a file"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunServer(c.args);
    EXPECT_EQ(outcome.exitCode, 2) << c.error;
    EXPECT_TRUE(Has(outcome.errors, "sparrel-list-server: " + c.error)) << outcome.errors;
  }
  std::filesystem::remove(list);
}

}  // namespace
}  // namespace sparrel
