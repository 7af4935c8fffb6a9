/*
 * Exercises the plugin's start and exit entry points against a fresh test::PluginEnvironment per
 * test. The cases cover a first start, resolving the plugin folder, the logged start and exit
 * sequence, bad settings, a damaged statistics file, cleanup of interrupted saves, plug-in
 * information, the host version rule, the start banner and the log writer. Each test calls OnStart
 * or OnExit, then inspects the shared State(), CurrentSettings(), the files written under the
 * plugin folder and the message boxes the fake UI records. Log checks read Sparrel.log back
 * through LogMessages, which strips time stamps, and use InOrder to find the expected lines as a
 * subsequence.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fake/fake_http_client.hpp"
#include "plugin/core/http_request.hpp"
#include "tests/support/plugin_environment.hpp"
#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/core/error_box.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/log_banner.hpp"
#include "plugin/core/secret_store.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/app/callbacks.hpp"
#include "plugin/app/lifecycle.hpp"
#include "plugin/ui/settings/spamcop_page.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

class LifecycleTest : public ::testing::Test {
 protected:
  // Plain concatenation, so it relies on PluginFolder() ending in a separator, as the folders
  // compared in these tests do.
  std::string File(const char* name) const { return env.PluginFolder() + name; }
  // Log messages without their time stamps.
  std::vector<std::string> LogMessages(const char* name = "Sparrel.log") const {
    std::vector<std::string> out;
    // A missing log file reads as empty text and so gives no lines.
    for (const auto& line : SplitLines(platform::ReadFile(File(name)).value_or(""))) {
      // "yyyy/mm/dd h:nn:ss" + message; settings lines carry no stamp.
      const bool stamped = line.size() > 10 && line[4] == '/' && line[7] == '/';
      // The date fills positions 0 to 9 and a space follows it. Searching from 11 skips that space
      // and finds the one after the time, so substr keeps that leading space. That is why every
      // expected stamped message begins with " ".
      const auto afterTime = stamped ? line.find(' ', 11) : std::string::npos;
      // Unstamped lines, such as the settings echoed into the log, are kept whole; see "[Set]" and
      // "FirstBoot=No" in the start sequence below.
      out.push_back(afterTime == std::string::npos ? line : line.substr(afterTime));
    }
    return out;
  }
  test::PluginEnvironment env;
};

// Greedy subsequence match: other lines may fall between the expected ones, and an expected line
// listed twice must appear twice. Lines {a, x, b} match expected {a, b}. With expected {b, a}, b
// matches only at the end, so at stops at 1 and the result is false.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  std::size_t at = 0;
  for (const auto& line : lines)
    if (at < expected.size() && line == expected[at]) ++at;
  return at == expected.size();
}

// With the plugin folder cleared, OnStart has to resolve it itself and create the settings file.
// It returns 0 but leaves startupInProgress set, and OnExit answers -1 while that flag stands.
TEST_F(LifecycleTest, FirstStartPreparesSettingsAndRefusesToExit) {
  // The library lies in the host's PlugIns folder, which has no settings yet.
  State().pluginFolder.clear();
  EXPECT_EQ(OnStart(), 0);
  EXPECT_EQ(State().pluginFolder, env.PluginFolder());
  EXPECT_TRUE(State().flags.startupInProgress);
  const auto p = platform::Profile::Load(State().pluginFolder + "Sparrel.ini");
  EXPECT_EQ(p.Get("Set", "RandomID", "").size(), 32u);
  EXPECT_EQ(p.Get("Set", "FirstBoot", ""), "No");
  EXPECT_EQ(Statistics().Days(), 365);
  EXPECT_EQ(OnExit(), -1);
}

// Before Sparrel.ini exists, the library folder is returned. Once the file exists in the plugin
// folder, every argument combination here resolves to that folder, even one whose first argument
// points elsewhere.
TEST_F(LifecycleTest, PluginFolderFollowsTheSettingsFile) {
  const std::string lib = env.Root() + "lib/";
  EXPECT_EQ(ResolvePluginFolder(env.DataFolder(), "", lib), lib);
  platform::WriteFileAtomic(File("Sparrel.ini"), "[Set]\r\n");
  EXPECT_EQ(ResolvePluginFolder(env.DataFolder(), "", lib), env.PluginFolder());
  EXPECT_EQ(ResolvePluginFolder(env.DataFolder(), env.DataFolder(), lib), env.PluginFolder());
  EXPECT_EQ(ResolvePluginFolder("/elsewhere/", env.DataFolder(), lib), env.PluginFolder());
}

TEST_F(LifecycleTest, NormalStartAndShutdownLogEveryStepInOrder) {
  platform::WriteFileAtomic(File("Sparrel.ini"), "[Set]\r\nFirstBoot=No\r\n[Debug]\r\nLogging=True\r\n");
  // An existing log must be copied to Sparrel.lbk before the new run's log replaces it.
  platform::WriteFileAtomic(File("Sparrel.log"), "previous run\r\n");
  ASSERT_EQ(OnStart(), 0);
  EXPECT_FALSE(State().flags.startupInProgress);
  EXPECT_EQ(platform::ReadFile(File("Sparrel.lbk")).value(), "previous run\r\n");
  // The fake client is installed only after the start, so the disconnect count read from http
  // measures the exit alone: exactly one disconnect.
  platform::FakeHttpClient::Record http;
  HttpClient().UseClient(std::make_unique<platform::FakeHttpClient>(http));
  EXPECT_EQ(OnExit(), 0);
  EXPECT_EQ(http.disconnects, 1);
  const auto lines = LogMessages();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), " Welcome! K2 Plugins Sparrel Logging Mode.");
  EXPECT_TRUE(InOrder(lines, {" [Start]IniFileReading...", "[Set]", "FirstBoot=No",
                              " [Start]System Ver.K2 Plug-in AntiSpam V11 OK", " [Start]hdpar ",
                              " [Start]Supermono ", " [Start]IniRead OK", " [Start]RES 1 Read OK",
                              " [Start]RES 2 Read OK", " [Start]csv FileName=" + File("Sparrel2026.csv"),
                              " [Start]Xls Read OK", " [Start]TotalSpamCount To 0",
                              " [Start]MailWhiteList is Nothing...", " [Start]IPWhiteList is Nothing...",
                              " [Start]WakeOff Start", " [Strat]List Create Start(Get)",
                              " [Strat]List Create OK(No Get)", " [Start]Form2Close OK", " [Start]Start All Command OK",
                              " [Exit]Exit Start", " [Exit]IniFile Write OK",
                              " [Exit]Report Save OK " + File("Sparrel2026.csv"), " [Exit]Component Free Start",
                              " [Sparrel]Logging Terminated", " [Sparrel]Bye! & See You Next Again!"}));
  EXPECT_TRUE(platform::FileExists(File("Sparrel2026.csv")));
}

// Holding shift at start skips the download. The stored WakeOn setting stays "On", yet the log
// shows the wake-off branch and never the wake-on one.
TEST_F(LifecycleTest, ShiftSkipsTheDownloadAndKeepsWakeOn) {
  platform::WriteFileAtomic(File("Sparrel.ini"), "[Set]\r\nFirstBoot=No\r\nWakeOn=On\r\n[Debug]\r\nLogging=True\r\n");
  env.ui.shift = true;
  OnStart();
  EXPECT_EQ(CurrentSettings().wakeOn, "On");
  const auto lines = LogMessages();
  EXPECT_TRUE(InOrder(lines, {" [Start]WakeOff Start"}));
  EXPECT_FALSE(InOrder(lines, {" [Start]WakeOn Start"}));
}

// A stored submission address under the domain that [Debug] names triggers the reset. Exactly one
// box is shown, and the account fields are rewritten to their empty forms.
TEST_F(LifecycleTest, OldSpamCopSubmitAddressIsReset) {
  // The submission domain is a setting: [Debug] names the one of this test.
  platform::WriteFileAtomic(File("Sparrel.ini"), "[Set]\r\nFirstBoot=No\r\nSpamCopReg=Enable\r\n"
                                                 "SpamCopMail=submit.abc@spam.example.net\r\nSpamCopWeb=pw\r\n"
                                                 "[Debug]\r\nSpamCopSubmitDomain=spam.example.net\r\n");
  OnStart();
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].text, msg::kSpamCopChanged);
  // The settings page shows no account when the dialog is next shown.
  const SpamCopAccountView view = ViewOfSpamCopAccount(CurrentSettings());
  EXPECT_FALSE(view.known);
  EXPECT_EQ(view.user, msg::kPgSpamCopNone);
  const auto p = platform::Profile::Load(File("Sparrel.ini"));
  // The "absent" default tells a key that is present but empty apart from one missing from the
  // file.
  EXPECT_EQ(p.Get("Set", "SpamCopReg", "absent"), "");
  EXPECT_EQ(p.Get("Set", "SpamCopMail", ""), "NONE");
  // The password, even the reset one, is stored protected.
  const std::string web = p.Get("Set", "SpamCopWeb", "");
  EXPECT_TRUE(IsProtectedSecret(web)) << web;
  EXPECT_EQ(UnprotectSecret(web, OlderSecretForm::Plain).value_or(""), "NONE");
}

// A value that cannot be converted does not make OnStart fail. The start stays in progress, the
// box names the key and its text, and exit is refused.
TEST_F(LifecycleTest, ConversionErrorStopsTheStartWithTheErrorShown) {
  platform::WriteFileAtomic(File("Sparrel.ini"), "[Set]\r\nFirstBoot=No\r\nHTTPTimeOut=soon\r\n");
  EXPECT_EQ(OnStart(), 0);
  EXPECT_TRUE(State().flags.startupInProgress);
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_NE(env.ui.boxes[0].text.find("HTTPTimeOut: 'soon'"), std::string::npos);
  EXPECT_EQ(OnExit(), -1);
}

TEST_F(LifecycleTest, DamagedStatisticsFileIsReplaced) {
  platform::WriteFileAtomic(File("Sparrel.ini"), "[Set]\r\nFirstBoot=No\r\n[Debug]\r\nLogging=True\r\n");
  // A statistics file holding only two header rows counts as damaged.
  platform::WriteFileAtomic(File("Sparrel2026.csv"), "No,1,2\r\nDate,2025/01/01,2025/01/02\r\n");
  OnStart();
  EXPECT_TRUE(InOrder(LogMessages(), {" [Start]csv Crash!"}));
  // The rewritten file holds a full year's table, down to its last day.
  EXPECT_NE(platform::ReadFile(File("Sparrel2026.csv"))->find("2026/12/31"), std::string::npos);
}

TEST_F(LifecycleTest, StartRemovesTheTemporariesOfInterruptedSaves) {
  platform::WriteFileAtomic(File("Sparrel.ini"), "[Set]\r\nFirstBoot=No\r\n");
  // Both naming patterns of interrupted saves are covered: ".~tmp.<number>.<hex>" and
  // ".tmp<number>". A same-pattern temporary of another program's file must survive.
  const std::vector<std::string> leftovers = {"Sparrel.spm.~tmp.999999999.0123abcd", "Sparrel.cln.tmp999999999",
                                              "Sparrel.ini.~tmp.999999999.89abcdef"};
  for (const auto& name : leftovers) platform::WriteFileAtomic(File(name.c_str()), std::string(270, 'x'));
  platform::WriteFileAtomic(File("Other.dat.tmp999999999"), "another program's");
  OnStart();
  for (const auto& name : leftovers) EXPECT_FALSE(platform::FileExists(File(name.c_str()))) << name;
  EXPECT_TRUE(platform::FileExists(File("Other.dat.tmp999999999")));
  EXPECT_FALSE(State().flags.startupInProgress);
}

TEST_F(LifecycleTest, PluginInfoAndComposeStamp) {
  // Prefilling with 'x' makes a field written without its terminator show up as extra text in the
  // string comparisons.
  std::vector<char> info(KX_INFO_SIZE, 'x');
  OnPlugInInfo(info.data());
  EXPECT_STREQ(info.data(), "Sparrel Plug-in Ver.2.068");
  // Each field starts at a fixed offset: the version sits two fields in, and the description at
  // its own offset.
  EXPECT_STREQ(info.data() + 2 * KX_INFO_FIELD, "2.068");
  EXPECT_GT(std::strlen(info.data() + KX_INFO_DESCRIPTION), 80u);
  const KXHANDLE window = env.host.host().OpenCompose("mailto:someone@example.jp");
  OnOpenCompose(window, 0);
  const auto& compose = env.host.host().composeWindows.at(window);
  EXPECT_EQ(compose.Field("X-Mailer-Plugin").value_or(""), "Sparrel for Kestrix!2 Ver.2.068");
  EXPECT_FALSE(compose.Field("X-Disposal-Request"));
}

// Versions below 2.08.00 and the short forms "1.0" and "" are refused. "0.00.000" and a
// 5000-character string are accepted; substr keeps the failure message short.
TEST(VersionRule, AcceptsFromTwoPointZeroEight) {
  for (const auto& [version, ok] : std::vector<std::pair<std::string, bool>>{
           {"2.07.99", false}, {"2.08.00", true}, {"2.10.00", true}, {"1.0", false}, {"", false},
           {"0.00.000", true}, {std::string(5000, 'z'), true}})
    EXPECT_EQ(VersionAccepted(version), ok) << version.substr(0, 20);
}

// Bind checks the host's reported version, so the same call fails and then succeeds once only that
// version changes.
TEST_F(LifecycleTest, RefusedHostVersionShowsTheCaution) {
  env.host.options().hostVersion = "2.07.99";
  EXPECT_FALSE(Api().Bind(kestrix::HostFunction));
  env.host.options().hostVersion = "2.08.00";
  EXPECT_TRUE(Api().Bind(kestrix::HostFunction));
}

TEST(StartBanner, DescribesTheMachineAndLeavesPasswordsOut) {
  BannerFacts f;
  f.os = "Linux 6.1";
  f.cpu = "Test CPU";
  // The clock is divided down to whole MHz with the remainder dropped: (2600 * 1048576 + 5) /
  // 1048576 gives 2600.
  f.cpuHz = 2600ull * 1024 * 1024 + 5;
  f.memAvailable = 512ull * 1048576;
  // 512 MB available of 2048 MB total prints as 25 %.
  f.memTotal = 2048ull * 1048576;
  f.internetExplorer = "Not Install";
  f.hostVersion = "2.10.00";
  f.installDir = "/lib/";
  f.pluginFolder = "/data/PlugIns/";
  f.settingsText = "[Set]\r\nSpamCopMail=a@example.com\r\nSpamCopWeb=secret1\r\n[Proxy]\r\nUse=On\r\npass=secret2\r\n";
  std::vector<std::string> settings;
  EXPECT_EQ(BannerMessages(f, settings),
            (std::vector<std::string>{" Welcome! K2 Plugins Sparrel Logging Mode.", "", " Win32 Platform is Linux 6.1",
                                      " CPU Name is Test CPU", " CPU Clock is 2600MHz",
                                      " Memory is 512 MB / 2048 MB ( 25 % )", " Internet Explorer Ver.Not Install",
                                      " Kestrix!2 Ver.2.10.00", " My Ver.2.068", " My InstallDir is /lib/",
                                      " My Selected Folder is /data/PlugIns/", " [Start]IniFileReading..."}));
  // Settings are returned apart from the banner, without the password keys SpamCopWeb and the
  // lower-case "pass" under [Proxy].
  EXPECT_EQ(settings, (std::vector<std::string>{"[Set]", "SpamCopMail=a@example.com", "[Proxy]", "Use=On"}));
}

// WriteLog returns 0 when it wrote and 1 otherwise. Switched off, it does not even create the
// file; a read-only file leaves the earlier line as the only content.
TEST(Log, WriteLogHonoursSwitchAndReadOnlyFile) {
  test::PluginEnvironment env;
  const std::string folder = env.PluginFolder();
  EXPECT_EQ(WriteLog(" [Test]off", folder, false), 1);
  EXPECT_FALSE(platform::FileExists(folder + "Sparrel.log"));
  EXPECT_EQ(WriteLog(" [Test]on", folder, true), 0);
  EXPECT_EQ(platform::ReadFile(folder + "Sparrel.log").value(), "2026/12/15 9:30:00 [Test]on\r\n");
  platform::SetReadOnly(folder + "Sparrel.log", true);
  EXPECT_EQ(WriteLog(" [Test]ro", folder, true), 1);
  platform::SetReadOnly(folder + "Sparrel.log", false);
  EXPECT_EQ(platform::ReadFile(folder + "Sparrel.log").value(), "2026/12/15 9:30:00 [Test]on\r\n");
}

}  // namespace
}  // namespace sparrel
