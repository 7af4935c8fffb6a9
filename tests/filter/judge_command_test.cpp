// The judge command over mails selected in the host double: what it judges
// spam, how it marks and moves them and what it tells the user.
#include "plugin/filter/judge_command.hpp"

#include <gtest/gtest.h>

#include "platform/services.hpp"  // before the fakes, which need its interfaces
#include "platform/fake/recording_ui.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/header_analysis.hpp"
#include "test_support.hpp"

namespace {

using namespace sparrel;
using filter_test::MasterList;

// Builds a CRLF mail with one Received line, whose relay address is not on the master list, then
// the extra header, then From, To, Subject and the body. The extra header must end in CRLF itself,
// because From follows it directly.
std::string Mail(const std::string& from, const std::string& extraHeader, const std::string& body = "Hello,\r\nnothing special\r\n") {
  return "Received: from relay.example.net ([192.0.2.44]) by mx.example.com\r\n" + extraHeader + "From: " + from +
         "\r\nTo: user@example.com\r\nSubject: test\r\n\r\n" + body;
}

class JudgeCommand : public ::testing::Test {
 protected:
  // Each test starts with the recording UI bound, logging on, the classifier off and a master list
  // holding only 203.0.113.7. A block-list hit can then come only from that address.
  JudgeCommand() {
    platform::SetUi(&ui);
    State().settings.logging = "True";
    State().settings.bayes.bayesOn = "False";
    MasterList({IpToNumber("203.0.113.7")});
  }
  // Unbinds the UI here, because the fixture's ui member is destroyed with the fixture.
  ~JudgeCommand() override { platform::SetUi(nullptr); }

  std::string Add(const std::string& message) { return host.AddMail(message); }
  // Boxes are recorded in CP932. Converting the last one lets tests compare it with UTF-8
  // literals. Gives an empty string when no box was shown.
  std::string LastBox() const { return ui.boxes.empty() ? "" : platform::Cp932ToUtf8(ui.boxes.back().text); }
  std::vector<std::string> Trash() { return host.store().MailIds(host.store().ResolveFolder("trash", "Main.mb\\", true, false).value()); }

  filter_test::TempPluginFolder folder;
  kestrix::HostDouble& host = folder.host;
  platform::RecordingUi ui;
};

TEST_F(JudgeCommand, BlockedAddressInAnyHeaderLineIsSpamUnlessTheSenderIsWhite) {
  FilterLists().mailWhiteList.FillOrAppend("friend@example.org", "test");
  // The blocked address sits only inside a Date line, so the judge must search every header line,
  // not just Received.
  const std::string inDate = Add(Mail("spammer@example.net", "Date: Tue, 15 Dec 2026 [203.0.113.7] +0900\r\n"));
  // This mail also carries the blocked address, in its Message-ID, yet the From address on the
  // white list keeps it out of the trash.
  const std::string white = Add(Mail("Friend <friend@example.org>", "Message-ID: <1@[203.0.113.7]>\r\n"));
  const std::string clean = Add(Mail("someone@example.net", ""));
  // The selection order makes inDate mail 1/3 in the log.
  host.Select({inDate, white, clean});

  EXPECT_EQ(JudgeSelectedMails(), 0);
  EXPECT_EQ(LastBox(), "3メールの内 1通のSpam Mailがありました。\r\nSpam判定されたメールは処置方法に基づき移動しました。");
  const auto trash = Trash();
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(host.Field(trash[0], "X-Sparrel-Result"), "spam");
  EXPECT_EQ(host.Field(trash[0], "X-Sparrel-Comment"), "MANUAL");
  // Checks only the lowest status bit of the moved mail, reading 0 when the store has no status
  // for it.
  EXPECT_EQ(host.store().Status(trash[0]).value_or(0) & 1, 1);
  EXPECT_EQ(State().retrieval.retrievalSpamCount, 1);
  const std::string log = folder.Log();
  // Each line is searched with its CRLF, so it must match up to the line's end. A failure prints
  // the missing line and the whole log.
  for (const std::string& line : std::vector<std::string>{" [Spam Judge]Start!", " [Spam Judge]Select Mail Count is 3",
                           " [Spam Judge]CurrentMailID is 1/3", " [Spam Judge]Spam Hit! IP is 203.0.113.7",
                           " [Spam Judge]WhiteList Hit! is From:friend@example.org",
                           " [Spam Judge]Action is Move To Trash Folder " + inDate,
                           " [Spam Judge]Spam Mail Count is 1", " [Spam Judge]End"})
    EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << line << "\n" << log;
}

// The URL list catches the first mail, the trained classifier catches the second, and the third
// passes both. With mailOpe "Sel", spam goes to selFol instead of the trash.
TEST_F(JudgeCommand, UrlListAndClassifierJudgeWhatTheBlockListPasses) {
  FilterLists().urlBlockList.Load("blocked.example\r\n");
  State().settings.mailOpe = "Sel";
  State().settings.selFol = "Main.mb\\Spam\\";
  State().settings.bayes.bayesOn = "True";
  // Six rounds register the casino body with the third argument true and the agenda body with it
  // false. The later judge scores the casino body as spam, so true marks the spam sample here.
  for (int i = 0; i < 6; ++i) {
    RegisterTokens(true, Mail("x@example.net", "", "Hello,\r\njackpot casino winnings\r\n"), true, false);
    RegisterTokens(true, Mail("y@example.net", "", "Hello,\r\nagenda minutes budget\r\n"), false, false);
  }
  const std::string url = Add(Mail("a@example.net", "", "see http://blocked.example/page\r\n"));
  const std::string scored = Add(Mail("b@example.net", "", "Hello,\r\njackpot casino winnings\r\n"));
  const std::string clean = Add(Mail("c@example.net", "", "Hello,\r\nagenda minutes budget\r\n"));
  host.Select({url, scored, clean});
  JudgeSelectedMails();
  EXPECT_EQ(host.store().MailIds("Main.mb\\Spam\\").size(), 2u);
  // The agenda mail, matching the other trained body, is the only one left in the inbox.
  EXPECT_EQ(host.store().MailIds(host.Inbox()).size(), 1u);
  EXPECT_NE(folder.Log().find(" [Spam Judge]Spam Hit! URL is blocked.example\r\n"), std::string::npos);
  EXPECT_NE(folder.Log().find(" [Spam Judge]Spam Hit! BayesResult is 1\r\n"), std::string::npos);
  EXPECT_NE(folder.Log().find(" [Spam Judge]Action is Move To Selected Folder "), std::string::npos);
}

// An empty selection still counts as a finished run: it returns 0 and reports that 0 mails were
// searched.
TEST_F(JudgeCommand, NoSelectionAndABusyListAreTold) {
  host.Select({});
  EXPECT_EQ(JudgeSelectedMails(), 0);
  EXPECT_EQ(LastBox(), "現在のIPBLで 0通のメールを検索した結果、\r\nSpam判定されたメールはありませんでした。");

  BlockLists().lock->Take();  // the plug-in's own list update
  ui.boxes.clear();
  // While the lock is held, the command returns 1, shows no box and only logs. The lock is
  // released afterwards so later tests don't find it held.
  EXPECT_EQ(JudgeSelectedMails(), 1);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_NE(folder.Log().find(" [Spam Judge]Data Already Locked...\r\n"), std::string::npos);
  BlockLists().lock->Release();
}

}  // namespace
