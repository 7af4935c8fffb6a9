#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/profile.hpp"
#include "sim_session.hpp"

namespace sparrel {
namespace {

// A person's session in the settings dialog, scripted: changes on three
// pages, then either "適用" or "キャンセル".
std::string ChangesOnThreePages(const std::string& closing) {
  return "uncheck UnCon\n"
         "choose GettingTime 3\n"
         "page PageProxy\n"
         "check Use\n"
         "type Address proxy.example.net\n"
         "type Port 8080\n"
         "page PageOther\n"
         "type HTTPTimeOut 7000\n" +
         closing + "click CancelButton\n";
}

std::string SetupWithAnswers(test::SimSession& sim, const std::string& answers, int* status) {
  // The plug-in's process objects outlive its unloading on purpose; the leak
  // checker would count them and turn the run's status into a failure.
  sim.environment = "ASAN_OPTIONS=detect_leaks=0 ";
  const std::string file = sim.Data() + "/answers.txt";
  std::ofstream(file, std::ios::binary) << answers;
  return sim.Run("--answers " + file + " setup", status);
}

std::string Key(const test::SimSession& sim, const char* section, const char* key) {
  return platform::ReadProfileValue(sim.PluginFile("Sparrel.ini"), section, key, "(missing)");
}

TEST(SettingsDialogThroughHost, AppliedChangesOnThreePagesReachTheFile) {
  test::SimSession sim;
  sim.PrepareStartedPlugin();
  int status = -1;
  const std::string out = SetupWithAnswers(sim, ChangesOnThreePages("click ApplyButton\nok\n"), &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("設定を保存しました。"), std::string::npos) << out;
  EXPECT_EQ(Key(sim, "Set", "UnCon"), "Off") << out;
  EXPECT_EQ(Key(sim, "Set", "GettingTime"), "3");
  EXPECT_EQ(Key(sim, "Set", "HTTPTimeOut"), "7000");
  EXPECT_EQ(Key(sim, "Proxy", "Use"), "On");
  EXPECT_EQ(Key(sim, "Proxy", "Address"), "proxy.example.net");
  EXPECT_EQ(Key(sim, "Proxy", "Port"), "8080");
  // The next show reads the file again: the dialog shows what was applied.
  const std::string again = SetupWithAnswers(sim, "page PageProxy\nshow\nclick CancelButton\n", &status);
  EXPECT_NE(again.find("proxy.example.net"), std::string::npos) << again;
}

TEST(SettingsDialogThroughHost, CancelledChangesLeaveTheFileAsItWas) {
  test::SimSession sim;
  sim.PrepareStartedPlugin("[Debug]\r\nLogging=True\r\n");
  sim.Run("tick 0");  // start-up's own writes come first
  const std::string before = test::SimSession::Read(sim.PluginFile("Sparrel.ini"));
  int status = -1;
  const std::string out = SetupWithAnswers(sim, ChangesOnThreePages(""), &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(test::SimSession::Read(sim.PluginFile("Sparrel.ini")), before) << out;
  EXPECT_NE(platform::Cp932ToUtf8(test::SimSession::Read(sim.PluginFile("Sparrel.log"))).find(" [SetUp]Close"),
            std::string::npos);
}

}  // namespace
}  // namespace sparrel
