// The plug-in's start-up with the list download on, against a list service
// that fails in one way each: the run always goes on filtering with the list
// of the last good download on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "plugin/app/lifecycle.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/process_state.hpp"
#include "tests/support/plugin_environment.hpp"
#include "tests/support/test_server.hpp"
#include "tools/sparrel-list-server/list_files.hpp"

namespace sparrel {
namespace {

using Addresses = std::vector<std::uint32_t>;

const Addresses kLastGood{0xC0000201, 0xC6336407, 0xCB007109};  // 192.0.2.1, 198.51.100.7, 203.0.113.9

class FailedDownloadStartTest : public ::testing::Test {
 protected:
  FailedDownloadStartTest() {
    platform::SetEnvironmentValue("KESTRIX_OPENER", "true");  // a download page the start offers goes nowhere
    hostile_.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    hostile_.server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(2 << 20, 'A'), "text/html");
    });
    hostile_.server.Get("/garbage", [](const httplib::Request&, httplib::Response& res) {
      std::mt19937 random(11);
      std::string noise(3000, '\0');
      for (auto& c : noise) c = static_cast<char>(random());
      res.set_content(noise, "text/html");
    });
    hostile_.server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    hostile_.server.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    hostile_.Start();
  }

  // Starts the plug-in with the last good list's files on disk and the
  // version page at `url`; answers the master list the start built.
  Addresses StartWithVersionPage(const std::string& url) {
    const std::string folder = env.PluginFolder();
    platform::WriteFileAtomic(folder + "Sparrel.dat", listserver::BuildDataFile(kLastGood, ListScrambleKey()));
    platform::WriteFileAtomic(folder + "Sparrel.dif",
                              listserver::BuildDiffFile(1, kLastGood, kLastGood, ListScrambleKey()));
    platform::WriteFileAtomic(folder + "Sparrel.ini", "[Set]\r\nFirstBoot=No\r\nWakeOn=On\r\nDiffTime=1\r\n"
                                                      "[Debug]\r\nLogging=True\r\nVersionPageURL=" + url + "\r\n");
    OnStart();
    Addresses master = BlockLists().lock ? BlockLists().lock->Entries() : Addresses{};
    std::sort(master.begin(), master.end());
    EXPECT_EQ(OnExit(), 0);
    return master;
  }

  test::PluginEnvironment env;
  test::TestServer hostile_;
};

TEST_F(FailedDownloadStartTest, EveryKindOfFailedVersionPageStartsWithTheListOnDisk) {
  test::SilentPort stalled;
  struct Case {
    const char* kind;
    std::string url;
  };
  for (const Case& c : {Case{"404", hostile_.Url("/missing")}, Case{"too large", hostile_.Url("/huge")},
                        Case{"stalled", stalled.Url("/version.html")}, Case{"garbage", hostile_.Url("/garbage")},
                        Case{"file:// redirect", hostile_.Url("/to-file")}, Case{"redirect loop", hostile_.Url("/loop")},
                        Case{"nothing listening", test::ClosedPortUrl() + "version.html"}}) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(StartWithVersionPage(c.url), kLastGood);
  }
}

}  // namespace
}  // namespace sparrel
