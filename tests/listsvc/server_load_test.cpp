// sparrel-list-server as a public service meets it: clients that connect and
// say nothing, many at once, must not keep real requests waiting; and a
// mistyped start is refused instead of serving the wrong thing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/files.hpp"
#include "platform/loopback_listener.hpp"
#include "tests/support/list_server_load.hpp"
#include "tests/support/list_server_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace sparrel {
namespace {

using platform::LoopbackConnection;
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

// Whether the server closes the connection within `limit`: a silent client gets nothing but the end.
bool ClosedWithin(LoopbackConnection& connection, std::chrono::seconds limit) {
  if (!connection.WaitReadable(static_cast<int>(std::chrono::milliseconds(limit).count()))) return false;
  char byte;
  return connection.Receive(&byte, 1) == 0;
}

TEST(ListServerLoad, SilentConnectionsAreClosedBeforeAndBetweenRequests) {
  ListServerProcess server("192.0.2.1\n", {"--idle-timeout", "1"});
  const int port = PortOf(server);
  LoopbackConnection never(port);
  ASSERT_TRUE(never.Connected());
  EXPECT_TRUE(ClosedWithin(never, std::chrono::seconds(10)));
  never.Close();

  // A kept-alive connection that falls silent after one answered request.
  LoopbackConnection once(port);
  ASSERT_TRUE(once.Connected());
  const std::string request = "GET /version.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_TRUE(once.Send(request));
  std::string reply;
  char buffer[4096];
  while (!Has(reply, "</html>\r\n")) {
    const long n = once.Receive(buffer, sizeof buffer);
    ASSERT_GT(n, 0) << reply;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(Has(reply, "HTTP/1.1 200 OK"));
  EXPECT_TRUE(ClosedWithin(once, std::chrono::seconds(10)));
  once.Close();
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
  const test::TempDir dir("sparrel-options");
  const std::string errors = dir / "errors.txt";
  platform::ChildProcess server;
  server.SetErrorFile(errors);
  Outcome outcome;
  if (!server.Start(SPARREL_LIST_SERVER, args, platform::ChildProcess::Output::Capture)) return outcome;
  outcome.exitCode = server.Wait(std::chrono::seconds(10)).value_or(-1);
  server.Stop();
  outcome.errors = platform::ReadFile(errors).value_or("");
  return outcome;
}

TEST(ListServerOptions, PortsOutsideTheRangeAndAMissingListAreRefused) {
  const test::TempDir dir("sparrel-options");
  const std::string list = dir / "list.txt";
  ASSERT_TRUE(platform::WriteFileAtomic(list, "192.0.2.1\n"));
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
      {{"--list", dir.path(), "--port", "0"}, "the list file " + dir.path() + " is not a file"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunServer(c.args);
    EXPECT_EQ(outcome.exitCode, 2) << c.error;
    EXPECT_TRUE(Has(outcome.errors, "sparrel-list-server: " + c.error)) << outcome.errors;
  }
}

}  // namespace
}  // namespace sparrel
