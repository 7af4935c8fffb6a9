// The web-site check end to end: kestrix-sim's edit menu and selection, the
// plug-in's WebCheck command and the web-check service that a live
// sparrel-list-server announces.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/profile.hpp"
#include "sim_session.hpp"
#include "tests/support/list_server_process.hpp"

namespace sparrel {
namespace {

TEST(WebCheckE2E, SelectionGoesToTheAnnouncedServiceAndTheClipboardComesBack) {
  test::SimSession sim;
  test::ListServerProcess server("192.0.2.1\n", {"--web-check", "Checker=http://127.0.0.1:9/check?URL="});
  // Pages the plug-in opens are printed, not shown.
  sim.environment = "ASAN_OPTIONS=detect_leaks=0 KESTRIX_OPENER=echo KESTRIX_OFFLINE=0 ";
  sim.Run("tick 0");
  const std::string ini = sim.PluginFile("Sparrel.ini");
  platform::WriteProfileValue(ini, "Debug", "VersionPageURL", server.VersionPageUrl());
  platform::WriteProfileValue(ini, "Debug", "Logging", "True");
  platform::WriteProfileValue(ini, "Set", "WakeOn", "On");
  const std::string script = sim.Data() + "/webcheck.txt";
  std::ofstream(script) << "clipboard \"the user's own text\"\n"
                           "run \"Webサイトの調査\"\n"
                           "clipboard\n"
                           "selecttext \"http://spam.example/offer?id=7\"\n"
                           "run \"Webサイトの調査\"\n"
                           "clipboard\n";
  int status = -1;
  const std::string out = sim.Run("script " + script, &status);
  EXPECT_EQ(status, 0) << out;
  // Nothing selected: Copy stays greyed and nothing is opened; then the
  // selection is opened at the service, and the user's text is back each time.
  const auto first = out.find("clipboard\tthe user's own text\t1 format\n");
  ASSERT_NE(first, std::string::npos) << out;
  const auto opened = out.find("http://127.0.0.1:9/check?URL=http%3a%2f%2fspam.example%2foffer%3fid%3d7\n");
  ASSERT_NE(opened, std::string::npos) << out;
  EXPECT_LT(first, opened);
  EXPECT_NE(out.find("clipboard\tthe user's own text\t1 format\n", opened), std::string::npos) << out;
  EXPECT_EQ(out.find("127.0.0.1:9/"), out.rfind("127.0.0.1:9/")) << "opened more than once: " << out;
  const std::string log = sim.PluginText("Sparrel.log");
  EXPECT_NE(log.find(" [CmdProc]WebCheck"), std::string::npos);
  EXPECT_NE(log.find(" [WebCheck]Buf:http://spam.example/offer?id=7"), std::string::npos) << log;
}

}  // namespace
}  // namespace sparrel
