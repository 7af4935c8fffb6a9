// The list service end to end: kestrix-sim with the plug-in against a live
// sparrel-list-server on 127.0.0.1 (a free port), as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/profile.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/core/value_forms.hpp"
#include "plugin/listsvc/block_list_codec.hpp"
#include "sim_session.hpp"
#include "tests/support/list_server_process.hpp"
#include "tests/support/text_in_order.hpp"

namespace sparrel {
namespace {

const std::string kList = "192.0.2.1\n198.51.100.7\n203.0.113.9\n";

using test::InOrder;

void Set(const test::SimSession& sim, const std::string& section, const std::string& key, const std::string& value) {
  platform::WriteProfileValue(sim.PluginFile("Sparrel.ini"), section, key, value);
}
std::string Ini(const test::SimSession& sim, const std::string& section, const std::string& key) {
  return platform::ReadProfileValue(sim.PluginFile("Sparrel.ini"), section, key, "");
}

// A plug-in after its first start, pointed at `server`, logging, with the
// periodic download on. Pages the plug-in opens go to `true`, not a browser.
void Prepare(test::SimSession& sim, const test::ListServerProcess& server) {
  sim.environment = "KESTRIX_OPENER=true ";
  sim.Run("tick 0");
  // The first start only prepares the settings: nothing is downloaded.
  EXPECT_FALSE(std::filesystem::exists(sim.PluginFile("Sparrel.dif")));
  Set(sim, "Debug", "Logging", "True");
  Set(sim, "Debug", "VersionPageURL", server.VersionPageUrl());
  Set(sim, "Debug", "CheckRequestHost", server.HostAndPort());
  Set(sim, "Set", "WakeOn", "On");
}

TEST(ListServiceE2E, StartUpDownloadsAndBuildsThenATickRefreshesAfterTheInterval) {
  test::SimSession sim;
  test::ListServerProcess server(kList);
  Prepare(sim, server);
  sim.Run("tick 0");
  EXPECT_TRUE(InOrder(sim.PluginText("Sparrel.log"), {" [Start]WakeOn Start", " [Start]BeginTime:", " [ListGet]ListGet Start",
                              " [ListGet]FirstGet:True", " [ListGet]System Ver.K2 Plug-in AntiSpam V11 OK",
                              " [ListGet]Diff Get OK", " [ListGet]Data Get Start", " [ListGet]Get All OK",
                              " [ListCreate]List OK is 3", " [ListDiff]New List is 3", " [ListGet]Merge OK",
                              " [Start]All List Create Ok", " [Start]Start All Command OK",
                              " [Exit]IniFile Write OK"}));
  const std::string dif = test::SimSession::Read(sim.PluginFile("Sparrel.dif"));
  EXPECT_EQ(Ini(sim, "Set", "DiffTime"), std::to_string(DiffEpochOf(dif, ListScrambleKey()).value_or(0)));
  EXPECT_EQ(DecodeSb64(Ini(sim, "Set", "SPIP"), SPARREL_DIRECTORY_SHIFT), server.HostAndPort());

  // The server's list changes. The next session builds from the files at
  // start (BeginListGet) and refreshes on the fourth tick: the interval is
  // 2 minutes and the last download long ago.
  server.WriteList("192.0.2.1\n203.0.113.9\n10.1.2.3\n10.4.5.6\n");
  server.Get("/admin/rebuild");
  Set(sim, "Set", "BeginListGet", "True");
  Set(sim, "Set", "GettingTime", "0");
  Set(sim, "Set", "Time", MsecText(ToMsec(platform::DateTime{2020, 1, 1, 0, 0, 0, 0, 3})));
  sim.environment += "KESTRIX_OFFLINE=0 ";
  const std::string out = sim.Run("tick 4");
  EXPECT_NE(out.find("★ IPBL取得OK!"), std::string::npos) << out;
  const std::string log = sim.PluginText("Sparrel.log");
  EXPECT_TRUE(InOrder(log, {" [Start]WakeOff Start", " [ListCreate]List OK is 3", " [ListDiff]New List is 3",
                            " [EveryMinute]UnderTime...1", " [EveryMinute]UnderTime...3", " [EveryMinute]Go ListGet! ",
                            " [ListGet]FirstGet:True", " [ListGet]Diff Get OK", " [ListDiff]New List is 4"}));
  EXPECT_EQ(log.find(" [ListGet]Data Get Start"), std::string::npos);  // same epoch: the diff alone
}

TEST(ListServiceE2E, AStartWhoseDataFileCannotBeFetchedRunsWithTheListOnDisk) {
  test::SimSession sim;
  test::ListServerProcess server(kList);
  Prepare(sim, server);
  sim.Run("tick 0");
  ASSERT_NE(sim.PluginText("Sparrel.log").find(" [ListCreate]List OK is 3"), std::string::npos);

  // A new data file is announced (a newer epoch in the diff) but its address
  // answers 404 today: the start keeps the files of the last download.
  server.WriteList(kList + "10.1.2.3\n");
  server.Get("/admin/rebuild?full=1");
  Set(sim, "Set", "SPIP1", EncodeSb64("http://" + server.HostAndPort() + "/kxlist/gone.dat", SPARREL_DIRECTORY_SHIFT));
  sim.Run("tick 0");
  EXPECT_TRUE(InOrder(sim.PluginText("Sparrel.log"), {" [ListGet]Dat Get NG!", " [ListCreate]List OK is 3",
                                                      " [ListDiff]New List is 3", " [Start]All List Create Ok"}));
}

TEST(ListServiceE2E, SpamRegistrationCountsTheAddressesLearnsMarksAndMovesTheMail) {
  test::SimSession sim;
  test::ListServerProcess server(kList);
  Prepare(sim, server);
  sim.Run("tick 0");
  sim.Run("retrieve " SPARREL_SAMPLES "/02-spam-pills.eml");
  const std::string out = sim.Run("run 'Spamメールとして登録&&学習する(&G)' --select inbox/00000001.eml");
  EXPECT_NE(out.find("★ Spam登録が正常に行われました。"), std::string::npos) << out;
  EXPECT_NE(out.find("「http://" + server.HostAndPort() + "」に下記のデータ"), std::string::npos) << out;
  // The pills mail names 198.51.100.14 twice; the cache sends it once.
  EXPECT_EQ(server.Get("/admin/counts"), "198.51.100.14 1\n203.0.113.77 1\n");
  EXPECT_TRUE(InOrder(sim.PluginText("Sparrel.log"), {" [ComdProc]SpamRegist", " [Spam Registration]Start",
                              " [Spam Registration]Find IP is 203.0.113.77", " [Spam Registration]IP Count is 3",
                              " [SpamReg(IPCheck)]OK!", " [Spam Registration]ORBL Check End :OK",
                              " [Spam Registration]Learn OK", " [Spam Registration]OK"}));
  EXPECT_EQ(sim.Run("list").find("00000001.eml"), std::string::npos);
  const std::string trash = sim.Run("list trash");
  ASSERT_NE(trash.find("00000001.eml"), std::string::npos) << trash;
  const std::string mail = sim.Run("show 'Main.mb\\!Trash\\00000001.eml'");
  for (const char* header : {"X-Sparrel-Result: spam", "X-Sparrel-Comment: MANUAL-REGIST", "X-Sparrel-Learn: spam"})
    EXPECT_NE(mail.find(header), std::string::npos) << header;
}

// A mail whose Received lines name `count` addresses.
void WriteMailWithAddresses(const std::string& path, int count) {
  std::ofstream mail(path, std::ios::binary);
  for (int i = 0; i < count; ++i)
    mail << "Received: from relay" << i << ".example.net (relay" << i << ".example.net [198.51." << 100 + i / 250
         << "." << 1 + i % 250 << "])\r\n\tby mx.example.jp with ESMTP; Tue, 15 Dec 2026 10:00:00 +0900\r\n";
  mail << "From: spammer@example.com\r\nTo: user@example.com\r\nSubject: many hops\r\n\r\nbody\r\n";
}

TEST(ListServiceE2E, CachedRegistrationsLeaveNinetyNineAMinute) {
  test::SimSession sim;
  test::ListServerProcess server(kList);
  Prepare(sim, server);
  Set(sim, "Set", "SIPChache", "True");
  Set(sim, "Set", "EasySpamReg", "True");
  // The filter marks the mail for its blocked address but leaves it in the inbox for the command.
  Set(sim, "Set", "NoMoveFolder", "True");
  const std::string mail = sim.Data() + "/many.eml";
  WriteMailWithAddresses(mail, 130);
  sim.Run("tick 0");
  sim.Run("retrieve " + mail);
  const std::string script = sim.Data() + "/script.txt";
  std::ofstream(script) << "run 'Spamメールとして登録&&学習する(&G)' --select inbox/00000001.eml\n"
                        << "tick 1\ntick 1\ntick 1\n";
  sim.Run("script " + script);
  const std::string counts = server.Get("/admin/counts");
  EXPECT_EQ(std::count(counts.begin(), counts.end(), '\n'), 130) << counts;
  EXPECT_TRUE(InOrder(sim.PluginText("Sparrel.log"), {" [Spam Registration]Chache IP is 130", " [Spam Registration]Send IP is 99",
                              " [Spam Registration]Remind IP is 31", " [Spam Registration]ORBL Check End :OK",
                              " [Spam Registration]Chache IP is 31", " [Spam Registration]Send IP is 31",
                              " [Spam Registration]Remind IP is 0"}));
  EXPECT_NE(sim.Run("list trash").find("00000001.eml"), std::string::npos);
}

// A situation check only looks the addresses up: answered No, with
// registrations cached, nothing reaches the server, not even at the next
// ticks, and never the white-listed relay.
TEST(ListServiceE2E, ASituationCheckAnsweredNoRegistersNothing) {
  test::SimSession sim;
  test::ListServerProcess server(kList);
  Prepare(sim, server);
  Set(sim, "Set", "SIPChache", "True");
  std::ofstream(sim.PluginFile("Sparrel.wh2"), std::ios::binary) << "1,192.0.2.25,mine\r\n";
  const std::string mail = sim.Data() + "/relayed.eml";
  std::ofstream(mail, std::ios::binary)
      << "Received: from mine.example.net (mine.example.net [192.0.2.25])\r\n\tby mx.example.jp with ESMTP; Tue, 15 "
         "Dec 2026 10:00:00 +0900\r\nReceived: from origin.example.org (origin.example.org [192.0.2.80])\r\n\tby "
         "mine.example.net with SMTP; Tue, 15 Dec 2026 09:59:00 +0900\r\nFrom: friend@example.org\r\nTo: "
         "user@example.com\r\nSubject: hello\r\n\r\nbody\r\n";
  sim.Run("tick 0");
  sim.Run("retrieve " + mail);
  const std::string script = sim.Data() + "/script.txt";
  std::ofstream(script) << "run 'Spam登録状況調査' --select inbox/00000001.eml\ntick 2\n";
  // Nobody answers: the question takes its default, which kestrix-sim shows.
  sim.environment += "KESTRIX_OFFLINE=0 ";
  sim.answerYes = false;
  const std::string shown = sim.Run("script " + script);
  EXPECT_NE(shown.find("[box 登録状況の確認] (?)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("が送信されます。 [Yes/No] (default No) -> No"), std::string::npos) << shown;
  EXPECT_EQ(server.Get("/admin/counts"), "");
  EXPECT_EQ(sim.PluginText("Sparrel.log").find(" [SpamReg(IPCheck)]Start"), std::string::npos);
}

TEST(ListServiceE2E, AnUnusableServiceStopsDownloadsAndRegistrationsForTheRun) {
  struct Case {
    const char* reply;
    const char* log;
  };
  for (const Case& c : {Case{"bye", " [ListGet]Service Down..."}, Case{"stop", " [ListGet]Service Maintenance..."},
                        Case{"unsupported", " [ListGet]System UPDATE!"}}) {
    SCOPED_TRACE(c.reply);
    test::SimSession sim;
    test::ListServerProcess server(kList, {"--reply", c.reply});
    Prepare(sim, server);
    sim.Run("retrieve " SPARREL_SAMPLES "/02-spam-pills.eml");
    const std::string script = sim.Data() + "/script.txt";
    std::ofstream(script) << "run 'Spamメールとして登録&&学習する(&G)' --select inbox/00000001.eml\ntick 5\n";
    sim.environment += "KESTRIX_OFFLINE=0 ";
    const std::string out = sim.Run("script " + script);
    const std::string log = sim.PluginText("Sparrel.log");
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    EXPECT_NE(log.find(" [CmdProc]Not Service Check"), std::string::npos) << log;
    EXPECT_NE(out.find("この機能は使用できません。"), std::string::npos) << out;
    EXPECT_EQ(log.find(" [EveryMinute]"), std::string::npos) << log;
    EXPECT_EQ(server.Get("/admin/counts"), "");
    EXPECT_FALSE(std::filesystem::exists(sim.PluginFile("Sparrel.dat")));
    EXPECT_EQ(Ini(sim, "Set", "DiffTime"), "");  // nothing written at exit
  }
}

}  // namespace
}  // namespace sparrel
