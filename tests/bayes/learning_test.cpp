#include "plugin/bayes/learning.hpp"

#include <gtest/gtest.h>

#include "fake_host.hpp"
#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "platform/text_codec.hpp"
#include "plugin/bayes/bayes_check.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/process_state.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using testing::FakeHost;

std::string Mail(const std::string& body, const std::string& extraHeaders = "") {
  return "From: sender@spam.example\r\nX-Mailer: Blaster\r\nSubject: offer:\r\n" + extraHeaders + "\r\n" + body + "\r\n";
}

int CountOf(const TD2WordList& db, const std::string& w) {
  int i = 0;
  return db.Find(w, i) ? db.Get(i).count : 0;
}

// The spam database at its limit of entries.
TD2WordList& FillSpamDatabase() {
  auto& db = Classifier().spamTokenDb;
  db.BeginUpdate();
  for (int i = 0; i < kTokenDbFull; ++i) db.Add("f" + std::to_string(i), 1, 0);
  db.EndUpdate();
  return db;
}

std::string Ini(FakeHost& h, const char* key) {
  return platform::ReadProfileValue(h.plugin.path + "Sparrel.ini", "Set", key, "");
}

TEST(Learning, LearningTwiceCountsTwoAndRaisesSpamMailCountByTwo) {
  FakeHost host;
  host.AddMail("m1", Mail("alpha beta gamma alpha"));
  EXPECT_EQ(CmdSpamLearn(), 0);
  EXPECT_EQ(CmdSpamLearn(), 0);
  const auto& db = Classifier().spamTokenDb;
  EXPECT_EQ(CountOf(db, "alpha"), 4);
  EXPECT_EQ(CountOf(db, "beta"), 2);
  EXPECT_EQ(CountOf(db, "Blaster"), 2);
  EXPECT_EQ(State().settings.spamMailCount, 2);
  EXPECT_EQ(Ini(host, "SpamMailCount"), "2");
  EXPECT_EQ(Ini(host, "WhiteMailCount"), "0");
  const auto size = platform::FileSize(host.plugin.path + "Sparrel.spm").value();
  EXPECT_EQ(size % 27, 0u);
  EXPECT_EQ(size / 27, static_cast<std::uint64_t>(db.GetCount()));
  EXPECT_EQ(host.Field("m1", "X-Sparrel-Learn"), "spam");
  EXPECT_EQ(host.Field("m1", "X-Sparrel-Comment"), "MANUAL-LERAN");
  EXPECT_EQ(host.Field("m1", "X-Sparrel-Result"), "spam");
  // The judgement after learning, with its prefix.
  ASSERT_FALSE(host.ui.boxes.empty());
  EXPECT_EQ(host.ui.boxes.back().text.rfind(std::string(msg::kBayesSpamLearnedPrefix) + "\r\n\r\n", 0), 0u);
  EXPECT_EQ(Classifier().labels.spamTokens, std::string(msg::kBayesLabelSpamTokens) + std::to_string(db.GetCount() - 1));
  // The date of the run.
  EXPECT_EQ(+db.Get(0).lastLearned, DosDateTime(2024, 3, 15, 10, 20, 30));
}

TEST(Learning, AWordRepeatedFiveTimesGetsCountFive) {
  FakeHost host;
  host.AddMail("m", Mail("again\tagain\tagain\tagain\tagain"));
  RegisterTokens(true, "", true, false);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "again"), 5);
}

TEST(Learning, UnlearningRemovesWordsCompletelyAndLowersTheCount) {
  FakeHost host;
  host.AddMail("a", Mail("shared\tonlya"));
  host.AddMail("b", Mail("shared\tonlyb"));
  host.current = "a";
  CmdSpamLearn();
  host.current = "b";
  CmdSpamLearn();
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "shared"), 2);
  EXPECT_EQ(State().settings.spamMailCount, 2);
  EXPECT_EQ(UnlearnCurrentMail(true, true), 0);
  const auto& db = Classifier().spamTokenDb;
  EXPECT_EQ(CountOf(db, "shared"), 0);
  EXPECT_EQ(CountOf(db, "onlyb"), 0);
  EXPECT_EQ(CountOf(db, "onlya"), 1);
  EXPECT_EQ(State().settings.spamMailCount, 1);
  EXPECT_EQ(Ini(host, "SpamMailCount"), "1");
  EXPECT_EQ(host.ui.boxes.back().text, msg::kBayesUnlearnedSpam);
  EXPECT_EQ(platform::FileSize(host.plugin.path + "Sparrel.spm").value(), static_cast<std::uint64_t>(db.GetCount()) * 27);
}

TEST(Learning, AnEmptyMailIsSplitLikeAnyTextButYieldsNoToken) {
  FakeHost host;
  State().settings.logging = "True";
  host.AddMail("empty", "");
  EXPECT_EQ(RegisterTokens(true, "", true, false), 0);
  EXPECT_EQ(RegisterTokens(false, "", false, false), 1);
  EXPECT_EQ(UnlearnCurrentMail(false, false), 0);
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 0);
  EXPECT_TRUE(Classifier().mailTokenList.empty());
  const std::string log = platform::ReadFile(host.plugin.path + "Sparrel.log").value();
  // "NO" is one candidate line, counted as such; the accepted-token counter stays at 1.
  EXPECT_NE(log.find(" [db Reg]Source Count 1\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [db Reg]Token Count 1\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [db Del]Source Count 1\r\n"), std::string::npos);
}

TEST(Learning, FourHundredDistinctWordsStore299) {
  FakeHost host;
  std::string body;
  for (int i = 0; i < 400; ++i) body += "w" + std::to_string(i) + "q ";
  host.AddMail("m", Mail(body));
  RegisterTokens(true, "", true, false);
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 299);
}

TEST(Learning, CleanLearningSavesAlwaysAndTellsInteractively) {
  FakeHost host;
  host.AddMail("m", Mail("good\tmail"));
  EXPECT_EQ(CmdWhiteLearn(), 0);
  EXPECT_EQ(State().settings.whiteMailCount, 1);
  EXPECT_EQ(Ini(host, "WhiteMailCount"), "1");
  EXPECT_EQ(host.ui.boxes.back().text, msg::kBayesLearnedClean);
  EXPECT_EQ(host.ui.beeps.size(), 1u);
  EXPECT_EQ(host.Field("m", "X-Sparrel-Learn"), "clean");
  EXPECT_EQ(host.Field("m", "X-Sparrel-Result"), "none");
  const auto size = platform::FileSize(host.plugin.path + "Sparrel.cln").value();
  EXPECT_EQ(size, static_cast<std::uint64_t>(Classifier().cleanTokenDb.GetCount()) * 27);
}

TEST(Learning, AFullDatabaseLearnsAndCountsNothing) {
  FakeHost host;
  auto& db = FillSpamDatabase();
  host.AddMail("m", Mail("brandnew"));
  RegisterTokens(true, "", true, true);  // interactive, but no file to reload
  EXPECT_EQ(db.GetCount(), kTokenDbFull);
  EXPECT_EQ(State().settings.spamMailCount, 0);
  EXPECT_TRUE(State().settings.bayes.autoStudy);
  ASSERT_EQ(host.ui.boxes.size(), 1u);
  EXPECT_EQ(host.ui.boxes[0].text, "1000000" + std::string(msg::kBayesDbLimit));
  // Automatic learning of the last analysis follows the same rule.
  Classifier().mailTokenList = {"another"};
  PutAnalysedTokens(true);
  EXPECT_EQ(db.GetCount(), kTokenDbFull);
  EXPECT_EQ(State().settings.spamMailCount, 0);
}

TEST(Learning, JapaneseMailWithNoJpMailIsNeitherLearnedNorCounted) {
  FakeHost host;
  State().settings.bayes.noJpMail = "True";
  const std::string body = platform::ConvertText(platform::Utf8ToCp932("日本語の本文です"), "CP932", "ISO-2022-JP");
  host.AddMail("m", Mail(body, "Content-Type: text/plain; charset=iso-2022-jp\r\n"));
  EXPECT_EQ(RegisterTokens(true, "", true, false), kJapaneseExcluded);
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 0);
  EXPECT_EQ(State().settings.spamMailCount, 0);
  EXPECT_EQ(CmdSpamLearn(), 1);
  EXPECT_EQ(host.ui.boxes.back().text, msg::kJapaneseMailExcluded);
  EXPECT_EQ(CmdBayesCheck(0), 0);
  EXPECT_EQ(host.ui.boxes.back().text, msg::kJapaneseMailExcluded);
  EXPECT_EQ(host.statusTexts.back(), msg::kBayesCheckAnalysed);
}

TEST(Learning, BusyStatesStopTheCommands) {
  FakeHost host;
  host.AddMail("m", Mail("x y z"));
  State().settings.logging = "True";
  State().flags.retrievalInProgress = true;
  EXPECT_EQ(CmdSpamLearn(), 1);
  State().flags.retrievalInProgress = false;
  Hooks().blockListLockHeld = [] { return true; };
  EXPECT_EQ(CmdWhiteLearn(), 1);
  EXPECT_EQ(LearnSelectedMails(true), 1);
  Hooks().blockListLockHeld = [] { return false; };
  Hooks().listRefreshEnabled = [] { return false; };
  EXPECT_EQ(CmdSpamLearn(), 1);
  EXPECT_EQ(CmdBayesCheck(0), 1);
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 0);
  const std::string log = platform::ReadFile(host.plugin.path + "Sparrel.log").value();
  EXPECT_NE(log.find(" [CmdLean]Busy2...\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [CmdLean]Busy...\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [Spam Token Add]Data Already Locked...\r\n"), std::string::npos);
}

TEST(Learning, LearnSelectedMailsMarksEachMailAndSavesOnce) {
  FakeHost host;
  host.AddMail("a", Mail("first\tletter"));
  host.AddMail("b", Mail("second\tletter"));
  host.Select({"a", "b"});
  EXPECT_EQ(LearnSelectedMails(false), 0);
  EXPECT_EQ(State().settings.whiteMailCount, 2);
  EXPECT_EQ(CountOf(Classifier().cleanTokenDb, "letter"), 2);
  EXPECT_EQ(host.Field("a", "X-Sparrel-Result"), "white");
  EXPECT_EQ(host.Field("b", "X-Sparrel-Comment"), "Learn");
  EXPECT_EQ(host.statusTexts.back(), std::string(msg::kBayesLearningCleanStatus) + "2/2");
  EXPECT_EQ(host.ui.boxes.back().text, std::string(msg::kBayesSelectedLearnedHead) + "2" +
                                            std::string(msg::kBayesSelectedLearnedMid) + "\r\n" +
                                            std::string(msg::kBayesSelectedLearnedClean));
  EXPECT_EQ(Ini(host, "WhiteMailCount"), "2");
  host.Select({});
  EXPECT_EQ(LearnSelectedMails(true), 0);
}

TEST(Learning, BatchCleanLearningWritesTheDatabaseOnce) {
  FakeHost host;
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back("m" + std::to_string(i));
    host.AddMail(ids.back(), Mail("letter\tnumber" + std::to_string(i)));
  }
  host.Select(ids);
  std::vector<std::string> writes;  // file names in the order written
  platform::SetWriteProbe([&](const std::string& temp) {
    const auto name = temp.substr(temp.rfind('/') + 1);
    writes.push_back(name.substr(0, name.find(".~tmp.")));
    return true;
  });
  EXPECT_EQ(LearnSelectedMails(false), 0);
  platform::SetWriteProbe({});
  // One write of the database, then the counts that describe it.
  EXPECT_EQ(writes, (std::vector<std::string>{"Sparrel.cln", "Sparrel.ini"}));
  EXPECT_EQ(Ini(host, "WhiteMailCount"), "5");
  TD2WordList saved;
  saved.LoadFromFile(host.plugin.path + "Sparrel.cln");
  EXPECT_EQ(saved.GetCount(), Classifier().cleanTokenDb.GetCount());
}

TEST(Learning, BatchMarksTheMailsOnlyAfterTheDatabaseIsSaved) {
  FakeHost host;
  host.AddMail("a", Mail("first\tletter"));
  host.AddMail("b", Mail("second\tletter"));
  host.Select({"a", "b"});
  platform::SetWriteProbe([](const std::string&) { return false; });  // the disk is full
  EXPECT_THROW(LearnSelectedMails(true), std::runtime_error);         // the dispatcher shows it
  platform::SetWriteProbe({});
  for (const char* id : {"a", "b"}) {
    EXPECT_EQ(host.Field(id, "X-Sparrel-Result"), "") << id;
    EXPECT_EQ(host.Field(id, "X-Sparrel-Comment"), "") << id;
  }
  EXPECT_FALSE(platform::FileExists(host.plugin.path + "Sparrel.spm"));
  EXPECT_EQ(Ini(host, "SpamMailCount"), "");

  EXPECT_EQ(LearnSelectedMails(true), 0);  // the disk has room again
  EXPECT_EQ(host.Field("a", "X-Sparrel-Result"), "spam");
  EXPECT_EQ(host.Field("b", "X-Sparrel-Comment"), "Learn");
}

TEST(Learning, BatchIntoAFullDatabaseShowsTheLimitInsteadOfSuccess) {
  FakeHost host;
  FillSpamDatabase();
  host.AddMail("a", Mail("brandnew"));
  host.AddMail("b", Mail("another"));
  host.Select({"a", "b"});
  EXPECT_EQ(LearnSelectedMails(true), 0);
  ASSERT_EQ(host.ui.boxes.size(), 1u);
  EXPECT_EQ(host.ui.boxes[0].text, "1000000" + std::string(msg::kBayesDbLimit));
  EXPECT_EQ(State().settings.spamMailCount, 0);
  EXPECT_EQ(host.Field("a", "X-Sparrel-Result"), "");
  EXPECT_EQ(host.statusTexts.back(), std::string(msg::kBayesLearningSpamStatus) + "1/2");  // stopped at the first
}

TEST(Learning, PutAnalysedTokensLearnsTheLastAnalysis) {
  FakeHost host;
  PutAnalysedTokens(true);  // nothing analysed yet
  EXPECT_EQ(State().settings.spamMailCount, 0);
  RegisterTokens(false, Mail("cheap\tpills\tcheap"), false, false);
  EXPECT_EQ(Classifier().mailTokenList.size(), 8u);  // spam example sender Blaster offer cheap pills cheap
  PutAnalysedTokens(true);
  EXPECT_EQ(State().settings.spamMailCount, 1);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "cheap"), 2);
  EXPECT_TRUE(platform::FileExists(host.plugin.path + "Sparrel.spm"));
  EXPECT_EQ(Ini(host, "SpamMailCount"), "1");  // saved with the database, not left for the end of the retrieval
}

TEST(Learning, AutoLearnCases) {
  FakeHost host;
  host.AddMail("plain", Mail("nothing special"));
  EXPECT_EQ(CmdAutoLearn(), 0);
  EXPECT_EQ(host.ui.boxes.back().text, msg::kBayesAutoNothing);

  host.AddMail("learned", Mail("x", "X-Sparrel-Learn: clean\r\n"));
  host.current = "learned";
  EXPECT_EQ(CmdAutoLearn(), 1);
  EXPECT_EQ(host.ui.boxes.back().text, msg::kBayesAutoAlreadyDone);

  host.mails["nohead"].noHeader = true;
  host.AddMail("emptyhead", "");  // the host gives an empty header text
  for (const char* id : {"nohead", "emptyhead"}) {
    host.current = id;
    EXPECT_EQ(CmdAutoLearn(), 1) << id;
    EXPECT_EQ(host.ui.boxes.back().text, msg::kBayesAutoNoHeader) << id;
  }

  // A Bayes verdict: unlearn from spam, learn as clean, white-list the sender.
  host.AddMail("judged", Mail("winner\tprize", "X-Sparrel-BayesResult: 0.99\r\n"));
  host.current = "judged";
  RegisterTokens(true, "", true, false);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "winner"), 1);
  int fromAdded = 0, row5 = 0;
  Hooks().addFromToMailWhiteList = [&] { ++fromAdded; };
  Hooks().addReportCount = [&](int row, int n) { row5 += row == 5 ? n : 0; };
  EXPECT_EQ(CmdAutoLearn(), 0);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "winner"), 0);
  EXPECT_EQ(CountOf(Classifier().cleanTokenDb, "winner"), 1);
  // The correction's clean learning is saved with its count.
  EXPECT_EQ(Ini(host, "WhiteMailCount"), "1");
  TD2WordList savedClean;
  savedClean.LoadFromFile(host.plugin.path + "Sparrel.cln");
  EXPECT_EQ(savedClean.GetCount(), Classifier().cleanTokenDb.GetCount());
  EXPECT_EQ(host.Field("judged", "X-Sparrel-Learn"), "clean");
  EXPECT_EQ(host.Field("judged", "X-Sparrel-Result"), "white");
  EXPECT_EQ(fromAdded, 1);
  EXPECT_EQ(row5, 1);
  EXPECT_EQ(host.ui.boxes.back().text, msg::kBayesAutoBayesDone);

  host.AddMail("blip", Mail("ipbl", "X-Sparrel-BLIP: 192.0.2.1\r\n"));
  host.current = "blip";
  int ips = 0;
  Hooks().addSendingIpsToWhiteList = [&] { ++ips; };
  EXPECT_EQ(CmdAutoLearn(), 0);
  EXPECT_EQ(ips, 1);
  EXPECT_EQ(host.ui.boxes.back().text, msg::kBayesAutoIpblDone);
}

TEST(Learning, BayesCheckShowsTheScore) {
  FakeHost host;
  State().settings.bayes.mode = "GR";
  State().settings.bayes.judge = 0.5;
  host.AddMail("m", Mail("unknown\twords"));
  EXPECT_EQ(CmdBayesCheck(0), 0);
  EXPECT_EQ(host.statusTexts.front(), msg::kBayesCheckAnalysing);
  EXPECT_EQ(host.statusTexts.back(), msg::kBayesCheckCleanStatus);
  EXPECT_EQ(host.ui.boxes.back().text.rfind(std::string(msg::kBayesCheckValue) + "0.4", 0), 0u);
  State().settings.bayes.judge = 0.3;
  CmdBayesCheck(0);
  EXPECT_EQ(host.statusTexts.back(), msg::kBayesCheckSpamStatus);
  EXPECT_EQ(host.ui.beeps.size(), 1u);
}

TEST(Learning, StartUpLoadLogsAndShowsTheCounters) {
  FakeHost host;
  State().settings.logging = "True";
  State().settings.spamMailCount = 7;
  TD2WordList db;
  for (int i = 0; i < 101; ++i) db.Add("t" + std::to_string(i), 1, 0);
  db.SaveToFile(host.plugin.path + "Sparrel.spm");
  db.SaveToFile(host.plugin.path + "Sparrel.cln");
  LoadTokenDatabasesAtStart();
  LoadStopWordsAtStart();
  const auto& l = Classifier().labels;
  EXPECT_EQ(l.spamTokens, std::string(msg::kBayesLabelSpamTokens) + "100");
  EXPECT_EQ(l.spamMails, std::string(msg::kBayesLabelSpamMails) + "7");
  EXPECT_EQ(l.cleanTokens, std::string(msg::kBayesLabelCleanTokens) + "100");
  const std::string log = platform::ReadFile(host.plugin.path + "Sparrel.log").value();
  EXPECT_NE(log.find(" [Start]Spamdb  Read OK (Token 100)\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [Start]Whitedb Read OK (Token 100)\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [Start]RES 1 Read OK\r\n"), std::string::npos);
}

TEST(Learning, ADamagedDatabaseFileIsNeverOverwrittenByALoadFailure) {
  FakeHost host;
  const std::string bad(28, 'x');
  platform::WriteFileAtomic(host.plugin.path + "Sparrel.spm", bad);
  EXPECT_THROW(LoadTokenDatabasesAtStart(), TokenDbConversionError);
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 0);
  host.AddMail("m", Mail("words"));
  EXPECT_THROW(CmdSpamLearn(), TokenDbConversionError);  // reaches the dispatcher's handler
  EXPECT_EQ(platform::ReadFile(host.plugin.path + "Sparrel.spm").value(), bad);
}

}  // namespace
}  // namespace sparrel
