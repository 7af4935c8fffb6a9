/*
 * Drives kestrix-sim with the built plug-in through a SimSession and checks its output and the
 * files it leaves in the plug-in folder: the first start's settings, logging and the log backup,
 * menus that follow the settings, refusal of an older host, and the offline switch. Each test owns
 * a fresh session, and within a test every run sees the files the earlier runs left, so the order
 * of runs is part of each case.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/environment.hpp"
#include "sim_session.hpp"

namespace sparrel {
namespace {

TEST(PluginThroughHost, FirstStartThenLoggedStartThenLogBackup) {
  test::SimSession sim;
  const std::string first = sim.Run("--verbose tick 1");
  EXPECT_NE(first.find("KXC_OnExit returned -1"), std::string::npos) << first;
  const std::string ini = sim.PluginText("Sparrel.ini");
  EXPECT_NE(ini.find("FirstBoot=No"), std::string::npos);
  EXPECT_NE(ini.find("Time="), std::string::npos);
  const auto id = ini.find("RandomID=");
  ASSERT_NE(id, std::string::npos);
  // The key "RandomID=" is 9 characters long, so the 32 characters after it must all be lowercase
  // hex digits; find_first_not_of gives npos only then.
  EXPECT_EQ(ini.substr(id + 9, 32).find_first_not_of("0123456789abcdef"), std::string::npos);

  // Settings appended after the first run take effect at the next one, which becomes the first
  // logged start.
  sim.AppendSettings("[Debug]\r\nLogging=True\r\n");
  sim.Run("tick 1");
  const std::string log = sim.PluginText("Sparrel.log");
  const std::string firstLine = log.substr(0, log.find("\r\n"));
  EXPECT_TRUE(firstLine.ends_with(" Welcome! K2 Plugins Sparrel Logging Mode.")) << firstLine;
  for (const char* line : {" [Start]Start All Command OK", " [EveryMinute]UnderTime...1", " [Exit]Exit Start",
                           " [Sparrel]Bye! & See You Next Again!"})
    EXPECT_NE(log.find(line), std::string::npos) << line;

  sim.Run("tick 1");
  // The third start backs up the previous run's log, so the backup must equal the log text read
  // before it.
  EXPECT_EQ(sim.PluginText("Sparrel.lbk"), log);
}

TEST(PluginThroughHost, MenusFollowTheSettings) {
  test::SimSession sim;
  sim.Run("tick 0");
  std::string menu = sim.Run("menu");
  EXPECT_NE(menu.find("Spamメールとして登録&&学習する(&G)"), std::string::npos);
  EXPECT_NE(menu.find("S&pamの統計を見る"), std::string::npos);
  EXPECT_NE(menu.find("選択中のメールをSpam学習(&Z)"), std::string::npos);
  EXPECT_NE(menu.find("SpamCopに送信(&S) (grayed)"), std::string::npos);
  EXPECT_NE(menu.find("&Webサイトの調査"), std::string::npos);
  // Turning Bayes off takes both learning items out of the menu.
  sim.AppendSettings("[Bayes]\r\nBayesOn=False\r\n");
  menu = sim.Run("menu");
  EXPECT_EQ(menu.find("選択中のメールをSpam学習(&Z)"), std::string::npos);
  EXPECT_EQ(menu.find("プラグインのSpam判定を訂正する(&Z)"), std::string::npos);
}

TEST(PluginThroughHost, OldHostIsRefused) {
  test::SimSession sim;
  const std::string out = sim.Run("--host-version 2.07.99 --verbose tick 1");
  EXPECT_NE(out.find("Please Install Kestrix! Ver.2.08.00 and later."), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(sim.PluginFile("Sparrel.ini")));
}

// One offline switch: --offline reaches the plug-in's own connection test,
// which then asks for a connection before a command that needs the list
// service (no directory known yet).
TEST(PluginThroughHost, OfflineSwitchReachesThePlugin) {
  test::SimSession sim;
  sim.Run("tick 0");
  const char* inherited = std::getenv("KESTRIX_OFFLINE");
  const std::string saved = inherited ? inherited : "";
  // The inherited variable is cleared for this run and put back only if it was set, so the
  // --offline switch alone is in play.
  platform::RemoveEnvironmentValue("KESTRIX_OFFLINE");
  const std::string out = sim.Run("--offline run 'Spam登録状況調査'");
  if (inherited) platform::SetEnvironmentValue("KESTRIX_OFFLINE", saved);
  EXPECT_NE(out.find("一度Internetに接続してください。"), std::string::npos) << out;
}

}  // namespace
}  // namespace sparrel
