/*
 * Exercises the learning commands against a fake host. The tests cover single and batch learning
 * into the spam and clean token databases, the mail counts and their saving to Sparrel.ini, and
 * the marks written on mails. They also cover a full database, busy states, automatic correction
 * learning, the Bayes check, and loading at start-up. Each test builds a PluginEnvironment, adds
 * mails, and makes one current or selects several. It then runs a command and inspects
 * Classifier(), State(), the recorded boxes and beeps, the log and the folder's files. Database
 * files are checked as whole 27-byte records.
 */
#include "plugin/bayes/learning.hpp"

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "platform/text_codec.hpp"
#include "plugin/bayes/bayes_check.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/process_state.hpp"
#include "sparrel/messages.hpp"
#include "tests/support/plugin_environment.hpp"

namespace sparrel {
namespace {

using test::PluginEnvironment;

// Besides the body, the header adds tokens of its own: the address parts, the X-Mailer value and
// the subject. PutAnalysedTokensLearnsTheLastAnalysis counts them as five. extraHeaders lands
// before the blank line.
std::string Mail(const std::string& body, const std::string& extraHeaders = "") {
  return "From: sender@spam.example\r\nX-Mailer: Blaster\r\nSubject: offer:\r\n" + extraHeaders + "\r\n" + body + "\r\n";
}

// Gives 0 for an absent word, so counts compare directly without a separate Find check.
int CountOf(const TD2WordList& db, const std::string& w) {
  int i = 0;
  return db.Find(w, i) ? db.Get(i).count : 0;
}

// The spam database at its limit of entries.
TD2WordList& FillSpamDatabase() {
  // kTokenDbFull distinct words are added inside one BeginUpdate/EndUpdate pair, leaving no room
  // for any new word.
  auto& db = Classifier().spamTokenDb;
  db.BeginUpdate();
  for (int i = 0; i < kTokenDbFull; ++i) db.Add("f" + std::to_string(i), 1, 0);
  db.EndUpdate();
  return db;
}

// The empty default lets a test tell an unwritten key from one written as a value.
std::string Ini(PluginEnvironment& env, const char* key) {
  return platform::ReadProfileValue(env.PluginFolder() + "Sparrel.ini", "Set", key, "");
}

TEST(Learning, LearningTwiceCountsTwoAndRaisesSpamMailCountByTwo) {
  PluginEnvironment env({2024, 3, 15, 10, 20, 30});
  const std::string m1 = env.host.AddMail(Mail("alpha beta gamma alpha"));
  env.host.SetCurrentMail(m1);
  EXPECT_EQ(CmdSpamLearn(), 0);
  EXPECT_EQ(CmdSpamLearn(), 0);
  const auto& db = Classifier().spamTokenDb;
  // alpha appears twice per mail and the mail is learned twice, giving 4. Blaster, from the
  // X-Mailer header, counts 2 like beta.
  EXPECT_EQ(CountOf(db, "alpha"), 4);
  EXPECT_EQ(CountOf(db, "beta"), 2);
  EXPECT_EQ(CountOf(db, "Blaster"), 2);
  EXPECT_EQ(State().settings.spamMailCount, 2);
  EXPECT_EQ(Ini(env, "SpamMailCount"), "2");
  EXPECT_EQ(Ini(env, "WhiteMailCount"), "0");
  const auto size = platform::FileSize(env.PluginFolder() + "Sparrel.spm").value();
  EXPECT_EQ(size % 27, 0u);
  // The file holds exactly one 27-byte record per database entry.
  EXPECT_EQ(size / 27, static_cast<std::uint64_t>(db.GetCount()));
  EXPECT_EQ(env.host.Field(m1, "X-Sparrel-Learn"), "spam");
  EXPECT_EQ(env.host.Field(m1, "X-Sparrel-Comment"), "MANUAL-LERAN");
  EXPECT_EQ(env.host.Field(m1, "X-Sparrel-Result"), "spam");
  // The judgement after learning, with its prefix.
  ASSERT_FALSE(env.ui.boxes.empty());
  // rfind(..., 0) == 0 checks that the text starts with the prefix followed by a blank line.
  EXPECT_EQ(env.ui.boxes.back().text.rfind(std::string(msg::kBayesSpamLearnedPrefix) + "\r\n\r\n", 0), 0u);
  // The label shows one less than the entry count.
  EXPECT_EQ(Classifier().labels.spamTokens, std::string(msg::kBayesLabelSpamTokens) + std::to_string(db.GetCount() - 1));
  // The date of the run.
  EXPECT_EQ(+db.Get(0).lastLearned, DosDateTime(2024, 3, 15, 10, 20, 30));
}

// Repeats are each counted, so five occurrences in one mail give 5, not 1.
TEST(Learning, AWordRepeatedFiveTimesGetsCountFive) {
  PluginEnvironment env;
  const std::string m = env.host.AddMail(Mail("again\tagain\tagain\tagain\tagain"));
  env.host.SetCurrentMail(m);
  RegisterTokens(true, "", true, false);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "again"), 5);
}

TEST(Learning, AnEmptyMailIsSplitLikeAnyTextButYieldsNoToken) {
  PluginEnvironment env;
  State().settings.logging = "True";
  const std::string empty = env.host.AddMail("");
  env.host.SetCurrentMail(empty);
  EXPECT_EQ(RegisterTokens(true, "", true, false), 0);
  EXPECT_EQ(RegisterTokens(false, "", false, false), 1);
  // An empty mail can carry no mark of a learning, so nothing is taken back.
  EXPECT_EQ(UnlearnCurrentMail(false, false), 1);
  // Neither the learning nor the analysis adds an entry or leaves tokens for a later
  // PutAnalysedTokens.
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 0);
  EXPECT_TRUE(Classifier().mailTokenList.empty());
  const std::string log = platform::ReadFile(env.PluginFolder() + "Sparrel.log").value();
  // "NO" is one candidate line, counted as such; the accepted-token counter stays at 1.
  EXPECT_NE(log.find(" [db Reg]Source Count 1\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [db Reg]Token Count 1\r\n"), std::string::npos);
}

// 400 distinct body words plus the header's tokens leave only 299 entries, so one mail's learning
// stops at a fixed number of tokens.
TEST(Learning, FourHundredDistinctWordsStore299) {
  PluginEnvironment env;
  std::string body;
  for (int i = 0; i < 400; ++i) body += "w" + std::to_string(i) + "q ";
  const std::string m = env.host.AddMail(Mail(body));
  env.host.SetCurrentMail(m);
  RegisterTokens(true, "", true, false);
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 299);
}

// The single-mail clean command always saves the database and the count. It shows the clean
// message and beeps once, and marks the result none, unlike batch learning's white.
TEST(Learning, CleanLearningSavesAlwaysAndTellsInteractively) {
  PluginEnvironment env;
  const std::string m = env.host.AddMail(Mail("good\tmail"));
  env.host.SetCurrentMail(m);
  EXPECT_EQ(CmdWhiteLearn(), 0);
  EXPECT_EQ(State().settings.whiteMailCount, 1);
  EXPECT_EQ(Ini(env, "WhiteMailCount"), "1");
  EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesLearnedClean);
  EXPECT_EQ(env.ui.beeps.size(), 1u);
  EXPECT_EQ(env.host.Field(m, "X-Sparrel-Learn"), "clean");
  EXPECT_EQ(env.host.Field(m, "X-Sparrel-Result"), "none");
  const auto size = platform::FileSize(env.PluginFolder() + "Sparrel.cln").value();
  EXPECT_EQ(size, static_cast<std::uint64_t>(Classifier().cleanTokenDb.GetCount()) * 27);
}

// At kTokenDbFull entries no word is added and the spam count stays 0, while autoStudy stays on.
// The only box is the limit message with the number in front.
TEST(Learning, AFullDatabaseLearnsAndCountsNothing) {
  PluginEnvironment env;
  auto& db = FillSpamDatabase();
  const std::string m = env.host.AddMail(Mail("brandnew"));
  env.host.SetCurrentMail(m);
  RegisterTokens(true, "", true, true);  // interactive, but no file to reload
  EXPECT_EQ(db.GetCount(), kTokenDbFull);
  EXPECT_EQ(State().settings.spamMailCount, 0);
  EXPECT_TRUE(State().settings.bayes.autoStudy);
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].text, "1000000" + std::string(msg::kBayesDbLimit));
  // Automatic learning of the last analysis follows the same rule.
  Classifier().mailTokenList = {"another"};
  PutAnalysedTokens(true);
  EXPECT_EQ(db.GetCount(), kTokenDbFull);
  EXPECT_EQ(State().settings.spamMailCount, 0);
}

TEST(Learning, JapaneseMailWithNoJpMailIsNeitherLearnedNorCounted) {
  PluginEnvironment env;
  State().settings.bayes.noJpMail = "True";
  // The Japanese text goes from UTF-8 to CP932 to ISO-2022-JP, so the body matches its declared
  // charset.
  const std::string body = platform::ConvertText(platform::Utf8ToCp932("日本語の本文です"), "CP932", "ISO-2022-JP");
  const std::string m = env.host.AddMail(Mail(body, "Content-Type: text/plain; charset=iso-2022-jp\r\n"));
  env.host.SetCurrentMail(m);
  // RegisterTokens answers kJapaneseExcluded. CmdSpamLearn turns that into 1 with a message.
  // CmdBayesCheck still answers 0, shows the same message and sets the analysed status.
  EXPECT_EQ(RegisterTokens(true, "", true, false), kJapaneseExcluded);
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 0);
  EXPECT_EQ(State().settings.spamMailCount, 0);
  EXPECT_EQ(CmdSpamLearn(), 1);
  EXPECT_EQ(env.ui.boxes.back().text, msg::kJapaneseMailExcluded);
  EXPECT_EQ(CmdBayesCheck(0), 0);
  EXPECT_EQ(env.ui.boxes.back().text, msg::kJapaneseMailExcluded);
  EXPECT_EQ(env.host.StatusTexts().back(), msg::kBayesCheckAnalysed);
}

// Three busy states each stop the commands with 1 and learn nothing: a retrieval in progress, a
// taken block-list lock, and a disabled download button. Each leaves its own log line.
TEST(Learning, BusyStatesStopTheCommands) {
  PluginEnvironment env;
  const std::string m = env.host.AddMail(Mail("x y z"));
  env.host.SetCurrentMail(m);
  State().settings.logging = "True";
  State().flags.retrievalInProgress = true;
  EXPECT_EQ(CmdSpamLearn(), 1);
  State().flags.retrievalInProgress = false;
  // The lock name is unique to this test, so it meets no other lock.
  BlockLists().lock = std::make_unique<BlockListLock>("SparrelTest-LearningBusy");
  BlockLists().lock->Take();
  EXPECT_EQ(CmdWhiteLearn(), 1);
  EXPECT_EQ(LearnSelectedMails(true), 1);
  BlockLists().lock.reset();
  State().downloadButtonEnabled = false;
  EXPECT_EQ(CmdSpamLearn(), 1);
  EXPECT_EQ(CmdBayesCheck(0), 1);
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 0);
  const std::string log = platform::ReadFile(env.PluginFolder() + "Sparrel.log").value();
  EXPECT_NE(log.find(" [CmdLean]Busy2...\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [CmdLean]Busy...\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [Spam Token Add]Data Already Locked...\r\n"), std::string::npos);
}

// With false the batch learns as clean. Each mail is marked white with comment Learn, the status
// shows the progress as n/total, and one summary box follows. An empty selection still answers 0.
TEST(Learning, LearnSelectedMailsMarksEachMailAndSavesOnce) {
  PluginEnvironment env;
  const std::string a = env.host.AddMail(Mail("first\tletter"));
  const std::string b = env.host.AddMail(Mail("second\tletter"));
  env.host.Select({a, b});
  EXPECT_EQ(LearnSelectedMails(false), 0);
  EXPECT_EQ(State().settings.whiteMailCount, 2);
  EXPECT_EQ(CountOf(Classifier().cleanTokenDb, "letter"), 2);
  EXPECT_EQ(env.host.Field(a, "X-Sparrel-Result"), "white");
  EXPECT_EQ(env.host.Field(b, "X-Sparrel-Comment"), "Learn");
  EXPECT_EQ(env.host.StatusTexts().back(), std::string(msg::kBayesLearningCleanStatus) + "2/2");
  EXPECT_EQ(env.ui.boxes.back().text, std::string(msg::kBayesSelectedLearnedHead) + "2" +
                                            std::string(msg::kBayesSelectedLearnedMid) + "\r\n" +
                                            std::string(msg::kBayesSelectedLearnedClean));
  EXPECT_EQ(Ini(env, "WhiteMailCount"), "2");
  env.host.Select({});
  EXPECT_EQ(LearnSelectedMails(true), 0);
}

TEST(Learning, BatchCleanLearningWritesTheDatabaseOnce) {
  PluginEnvironment env;
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(env.host.AddMail(Mail("letter\tnumber" + std::to_string(i))));
  env.host.Select(ids);
  std::vector<std::string> writes;  // the plug-in's files in the order written (not the host's mail files)
  // The probe sees each temporary path before an atomic write, and returning true lets the write
  // go on. Cutting at ".~tmp." recovers the target file name.
  platform::SetWriteProbe([&](const std::string& temp) {
    const auto name = temp.substr(temp.find_last_of("/\\") + 1);
    if (name.starts_with("Sparrel")) writes.push_back(name.substr(0, name.find(".~tmp.")));
    return true;
  });
  EXPECT_EQ(LearnSelectedMails(false), 0);
  platform::SetWriteProbe({});
  // One write of the database, then the counts that describe it.
  EXPECT_EQ(writes, (std::vector<std::string>{"Sparrel.cln", "Sparrel.ini"}));
  EXPECT_EQ(Ini(env, "WhiteMailCount"), "5");
  // Reloading the file shows that the single write held every entry.
  TD2WordList saved;
  saved.LoadFromFile(env.PluginFolder() + "Sparrel.cln");
  EXPECT_EQ(saved.GetCount(), Classifier().cleanTokenDb.GetCount());
}

TEST(Learning, BatchMarksTheMailsOnlyAfterTheDatabaseIsSaved) {
  PluginEnvironment env;
  const std::string a = env.host.AddMail(Mail("first\tletter"));
  const std::string b = env.host.AddMail(Mail("second\tletter"));
  env.host.Select({a, b});
  // The database cannot be written (a full disk).
  platform::SetWriteProbe([](const std::string& temp) { return temp.find("Sparrel.spm") == std::string::npos; });
  EXPECT_THROW(LearnSelectedMails(true), std::runtime_error);  // the dispatcher shows it
  platform::SetWriteProbe({});
  for (const auto& id : {a, b}) {
    EXPECT_EQ(env.host.Field(id, "X-Sparrel-Result"), "") << id;
    EXPECT_EQ(env.host.Field(id, "X-Sparrel-Comment"), "") << id;
  }
  EXPECT_FALSE(platform::FileExists(env.PluginFolder() + "Sparrel.spm"));
  EXPECT_EQ(Ini(env, "SpamMailCount"), "");

  env.host.Select({a, b});  // making a mail current selected it alone
  // With writes allowed again the same selection learns and marks both mails, so the failed run
  // left nothing behind.
  EXPECT_EQ(LearnSelectedMails(true), 0);  // the disk has room again
  EXPECT_EQ(env.host.Field(a, "X-Sparrel-Result"), "spam");
  EXPECT_EQ(env.host.Field(b, "X-Sparrel-Comment"), "Learn");
}

// The first mail already meets the limit, so the batch stops there. It shows the limit box instead
// of the summary, adds no count or mark, and leaves the status at 1/2.
TEST(Learning, BatchIntoAFullDatabaseShowsTheLimitInsteadOfSuccess) {
  PluginEnvironment env;
  FillSpamDatabase();
  const std::string a = env.host.AddMail(Mail("brandnew"));
  const std::string b = env.host.AddMail(Mail("another"));
  env.host.Select({a, b});
  EXPECT_EQ(LearnSelectedMails(true), 0);
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].text, "1000000" + std::string(msg::kBayesDbLimit));
  EXPECT_EQ(State().settings.spamMailCount, 0);
  EXPECT_EQ(env.host.Field(a, "X-Sparrel-Result"), "");
  EXPECT_EQ(env.host.StatusTexts().back(), std::string(msg::kBayesLearningSpamStatus) + "1/2");  // stopped at the first
}

// PutAnalysedTokens learns mailTokenList from the last RegisterTokens analysis and changes nothing
// before one. cheap appears twice in that list, so its count is 2. The ini count is written at
// once.
TEST(Learning, PutAnalysedTokensLearnsTheLastAnalysis) {
  PluginEnvironment env;
  PutAnalysedTokens(true);  // nothing analysed yet
  EXPECT_EQ(State().settings.spamMailCount, 0);
  RegisterTokens(false, Mail("cheap\tpills\tcheap"), false, false);
  EXPECT_EQ(Classifier().mailTokenList.size(), 8u);  // spam example sender Blaster offer cheap pills cheap
  PutAnalysedTokens(true);
  EXPECT_EQ(State().settings.spamMailCount, 1);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "cheap"), 2);
  EXPECT_TRUE(platform::FileExists(env.PluginFolder() + "Sparrel.spm"));
  EXPECT_EQ(Ini(env, "SpamMailCount"), "1");  // saved with the database, not left for the end of the retrieval
}

// CmdAutoLearn handles each case as follows. A plain mail answers 0 with a nothing-to-do box. A
// mail already learned clean answers 1. A mail with no header text answers 1. A Bayes-judged mail
// learned as spam, or a mail carrying X-Sparrel-BLIP, answers 0 and runs its steps.
TEST(Learning, AutoLearnCases) {
  PluginEnvironment env;
  const std::string plain = env.host.AddMail(Mail("nothing special"));
  env.host.SetCurrentMail(plain);
  int fromAdded = 0, row5 = 0, ips = 0;
  AutoLearnSteps steps;
  steps.addFromToMailWhiteList = [&] { ++fromAdded; };
  // Only counts added to row 5 are summed. Other rows are ignored here.
  steps.addReportCount = [&](int row, int n) { row5 += row == 5 ? n : 0; };
  steps.addSendingIpsToWhiteList = [&] { ++ips; };
  EXPECT_EQ(CmdAutoLearn(steps), 0);
  EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesAutoNothing);

  const std::string learned = env.host.AddMail(Mail("x", "X-Sparrel-Learn: clean\r\n"));
  env.host.SetCurrentMail(learned);
  EXPECT_EQ(CmdAutoLearn(steps), 1);
  EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesAutoAlreadyDone);

  const std::string noHeader = env.host.AddMail("");
  const std::string emptyHeader = env.host.AddMail("\r\nbody only\r\n");  // the header text is empty
  for (const auto& id : {noHeader, emptyHeader}) {
    env.host.SetCurrentMail(id);
    EXPECT_EQ(CmdAutoLearn(steps), 1) << id;
    EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesAutoNoHeader) << id;
  }

  // A Bayes verdict on a mail the filter learned as spam: unlearn that, learn as clean, white-list the sender.
  const std::string judged =
      env.host.AddMail(Mail("winner\tprize", "X-Sparrel-BayesResult: 0.99\r\nX-Sparrel-Learn: spam\r\n"));
  env.host.SetCurrentMail(judged);
  // Learning the mail as spam first gives the correction entries to take back.
  RegisterTokens(true, "", true, false);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "winner"), 1);
  EXPECT_EQ(CmdAutoLearn(steps), 0);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "winner"), 0);
  EXPECT_EQ(CountOf(Classifier().cleanTokenDb, "winner"), 1);
  // The correction's clean learning is saved with its count.
  EXPECT_EQ(Ini(env, "WhiteMailCount"), "1");
  TD2WordList savedClean;
  savedClean.LoadFromFile(env.PluginFolder() + "Sparrel.cln");
  EXPECT_EQ(savedClean.GetCount(), Classifier().cleanTokenDb.GetCount());
  EXPECT_EQ(env.host.Field(judged, "X-Sparrel-Learn"), "clean");
  EXPECT_EQ(env.host.Field(judged, "X-Sparrel-Result"), "white");
  EXPECT_EQ(fromAdded, 1);
  EXPECT_EQ(row5, 1);
  EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesAutoBayesDone);

  const std::string blip = env.host.AddMail(Mail("ipbl", "X-Sparrel-BLIP: 192.0.2.1\r\n"));
  env.host.SetCurrentMail(blip);
  EXPECT_EQ(CmdAutoLearn(steps), 0);
  EXPECT_EQ(ips, 1);
  EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesAutoIpblDone);
}

// With GR and only unknown words the score begins with 0.4. Judge 0.5 rates the mail clean and
// judge 0.3 rates it spam, and the two checks beep once in all.
TEST(Learning, BayesCheckShowsTheScore) {
  PluginEnvironment env;
  State().settings.bayes.mode = "GR";
  State().settings.bayes.judge = 0.5;
  const std::string m = env.host.AddMail(Mail("unknown\twords"));
  env.host.SetCurrentMail(m);
  EXPECT_EQ(CmdBayesCheck(0), 0);
  EXPECT_EQ(env.host.StatusTexts().front(), msg::kBayesCheckAnalysing);
  EXPECT_EQ(env.host.StatusTexts().back(), msg::kBayesCheckCleanStatus);
  EXPECT_EQ(env.ui.boxes.back().text.rfind(std::string(msg::kBayesCheckValue) + "0.4", 0), 0u);
  State().settings.bayes.judge = 0.3;
  CmdBayesCheck(0);
  EXPECT_EQ(env.host.StatusTexts().back(), msg::kBayesCheckSpamStatus);
  EXPECT_EQ(env.ui.beeps.size(), 1u);
}

// Both files hold 101 entries, and the labels and log lines show 100. The spam mail label takes
// State's count of 7, not anything in the file.
TEST(Learning, StartUpLoadLogsAndShowsTheCounters) {
  PluginEnvironment env;
  State().settings.logging = "True";
  State().settings.spamMailCount = 7;
  TD2WordList db;
  for (int i = 0; i < 101; ++i) db.Add("t" + std::to_string(i), 1, 0);
  db.SaveToFile(env.PluginFolder() + "Sparrel.spm");
  db.SaveToFile(env.PluginFolder() + "Sparrel.cln");
  LoadTokenDatabasesAtStart();
  LoadStopWordsAtStart();
  const auto& l = Classifier().labels;
  EXPECT_EQ(l.spamTokens, std::string(msg::kBayesLabelSpamTokens) + "100");
  EXPECT_EQ(l.spamMails, std::string(msg::kBayesLabelSpamMails) + "7");
  EXPECT_EQ(l.cleanTokens, std::string(msg::kBayesLabelCleanTokens) + "100");
  const std::string log = platform::ReadFile(env.PluginFolder() + "Sparrel.log").value();
  EXPECT_NE(log.find(" [Start]Spamdb  Read OK (Token 100)\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [Start]Whitedb Read OK (Token 100)\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [Start]RES 1 Read OK\r\n"), std::string::npos);
}

// A file of 28 'x' bytes cannot be converted, so loading throws and leaves the database empty. A
// learning command afterwards throws the same error before writing, and the file keeps its bytes.
TEST(Learning, ADamagedDatabaseFileIsNeverOverwrittenByALoadFailure) {
  PluginEnvironment env;
  const std::string bad(28, 'x');
  platform::WriteFileAtomic(env.PluginFolder() + "Sparrel.spm", bad);
  EXPECT_THROW(LoadTokenDatabasesAtStart(), TokenDbConversionError);
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 0);
  const std::string m = env.host.AddMail(Mail("words"));
  env.host.SetCurrentMail(m);
  EXPECT_THROW(CmdSpamLearn(), TokenDbConversionError);  // reaches the dispatcher's handler
  EXPECT_EQ(platform::ReadFile(env.PluginFolder() + "Sparrel.spm").value(), bad);
}

}  // namespace
}  // namespace sparrel
