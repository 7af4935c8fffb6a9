// Taking a mail's learning back: the two "remove from the database" commands
// and the verdict correction, which must never take from a database more
// than the mail gave it.
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/bayes/learning_marks.hpp"
#include "plugin/bayes/scoring.hpp"
#include "plugin/core/process_state.hpp"
#include "sparrel/messages.hpp"
#include "tests/support/plugin_environment.hpp"

namespace sparrel {
namespace {

using test::PluginEnvironment;

// The subject ends in a separator: the analysis joins it with the first
// body line otherwise.
std::string Mail(const std::string& from, const std::string& subject, const std::string& body,
                 const std::string& extraHeaders = "") {
  return "From: " + from + "\r\nTo: user@example.com\r\nSubject: " + subject + ":\r\n" + extraHeaders + "\r\n" +
         body + "\r\n";
}

int CountOf(const TD2WordList& db, const std::string& w) {
  int i = 0;
  return db.Find(w, i) ? db.Get(i).count : 0;
}

long long& MailCount(bool spam) { return spam ? State().settings.spamMailCount : State().settings.whiteMailCount; }
const TD2WordList& Db(bool spam) { return spam ? Classifier().spamTokenDb : Classifier().cleanTokenDb; }
std::string DbFile(bool spam) { return spam ? "Sparrel.spm" : "Sparrel.cln"; }

std::string Ini(PluginEnvironment& env, const char* key) {
  return platform::ReadProfileValue(env.PluginFolder() + "Sparrel.ini", "Set", key, "");
}

// No mail current or selected, as in a folder where nothing was clicked.
void ClearCurrentMail(PluginEnvironment& env) {
  env.host.host().currentMail.clear();
  env.host.Select({});
}

// The score the classifier gives a mail with the databases as they are.
float ScoreOf(const std::string& source) {
  RegisterTokens(false, source, false, false);
  return ScoreCurrentTokens();
}

TEST(LearningMarks, NameTheDatabasesAMailWasLearnedInto) {
  // X-Sparrel-Learn, X-Sparrel-Result, X-Sparrel-Comment; the databases they name.
  struct Case {
    LearningMarks marks;
    bool spam, clean;
  } cases[] = {
      {{"", "", ""}, false, false},
      {{"spam", "", ""}, true, false},                // filter, learning command, registration
      {{"clean", "", ""}, false, true},               // learning command, correction
      {{"white", "", ""}, false, true},               // the filter's automatic clean learning
      {{"Spam", "", ""}, false, false},               // marks are exact
      {{"", "spam", ""}, false, false},               // a verdict alone teaches nothing
      {{"", "spam", "Learn"}, true, false},           // batch learning as spam
      {{"", "white", "Learn"}, false, true},          // batch learning as clean
      {{"", "spam", "MANUAL-REGIST"}, false, false},
      {{"spam", "white", "Learn"}, true, true},
  };
  for (const auto& c : cases) {
    const auto learned = LearnedDatabasesOf(c.marks);
    EXPECT_EQ(learned.spam, c.spam) << c.marks.learn << "/" << c.marks.result << "/" << c.marks.comment;
    EXPECT_EQ(learned.clean, c.clean) << c.marks.learn << "/" << c.marks.result << "/" << c.marks.comment;
  }
  // After unlearning, the marks naming that database are gone, the others stay.
  const auto afterSpam = MarksAfterUnlearning({"spam", "white", "Learn"}, true);
  EXPECT_FALSE(LearnedDatabasesOf(afterSpam).spam);
  EXPECT_TRUE(LearnedDatabasesOf(afterSpam).clean);
  EXPECT_EQ(afterSpam.result, "white");
  const auto batchSpam = MarksAfterUnlearning({"", "spam", "Learn"}, true);
  EXPECT_EQ(batchSpam.result, "spam");  // the verdict stays
  EXPECT_EQ(batchSpam.comment, "");
  const auto autoClean = MarksAfterUnlearning({"white", "", "AUTO-LEARN"}, false);
  EXPECT_EQ(autoClean.learn, "");
  EXPECT_EQ(autoClean.comment, "AUTO-LEARN");
}

// The two removal commands take back one mail's learning: every count the
// mail raised falls by what it raised, an entry goes only at 0, the counter
// falls by one, and the mail cannot be taken back twice.
TEST(Unlearning, TakesBackOneMailsCountsFromEitherDatabase) {
  for (const bool spam : {true, false}) {
    SCOPED_TRACE(spam ? "spam" : "clean");
    PluginEnvironment env;
    const std::string a = env.host.AddMail(Mail("a@example.org", "first", "shared\tonlya"));
    const std::string b = env.host.AddMail(Mail("b@example.org", "second", "shared\tonlyb\ttwice\ttwice"));
    for (const auto& id : {a, b}) {
      env.host.SetCurrentMail(id);
      ASSERT_EQ(spam ? CmdSpamLearn() : CmdWhiteLearn(), 0);
    }
    ASSERT_EQ(CountOf(Db(spam), "shared"), 2);
    ASSERT_EQ(CountOf(Db(spam), "twice"), 2);
    ASSERT_EQ(MailCount(spam), 2);

    EXPECT_EQ(UnlearnCurrentMail(spam, true), 0);  // b is current
    EXPECT_EQ(CountOf(Db(spam), "shared"), 1);
    EXPECT_EQ(CountOf(Db(spam), "onlya"), 1);
    EXPECT_EQ(CountOf(Db(spam), "onlyb"), 0);
    EXPECT_EQ(CountOf(Db(spam), "twice"), 0);
    int index = 0;
    EXPECT_FALSE(Db(spam).Find("onlyb", index));
    EXPECT_EQ(MailCount(spam), 1);
    EXPECT_EQ(Ini(env, spam ? "SpamMailCount" : "WhiteMailCount"), "1");
    EXPECT_EQ(env.ui.boxes.back().text, spam ? msg::kBayesUnlearnedSpam : msg::kBayesUnlearnedClean);
    TD2WordList saved;
    saved.LoadFromFile(env.PluginFolder() + DbFile(spam));
    EXPECT_EQ(saved.GetCount(), Db(spam).GetCount());
    EXPECT_EQ(env.host.Field(b, "X-Sparrel-Learn"), "");

    // Once taken back, the mail no longer says it taught the database.
    const std::string file = env.PluginFile(DbFile(spam));
    EXPECT_EQ(UnlearnCurrentMail(spam, true), 1);
    EXPECT_EQ(env.ui.boxes.back().text, spam ? msg::kBayesNotLearnedSpam : msg::kBayesNotLearnedClean);
    EXPECT_EQ(CountOf(Db(spam), "shared"), 1);
    EXPECT_EQ(MailCount(spam), 1);
    EXPECT_EQ(env.PluginFile(DbFile(spam)), file);
  }
}

TEST(Unlearning, RefusesAMailThatDidNotTeachThatDatabase) {
  PluginEnvironment env;
  const std::string taught = env.host.AddMail(Mail("a@example.org", "taught", "common\twords"));
  env.host.SetCurrentMail(taught);
  CmdSpamLearn();
  const std::string spm = env.PluginFile("Sparrel.spm");
  const std::string ini = env.PluginFile("Sparrel.ini");

  const std::string never = env.host.AddMail(Mail("c@example.org", "taught", "common\twords"));
  const std::string asClean = env.host.AddMail(Mail("d@example.org", "taught", "common\twords", "X-Sparrel-Learn: clean\r\n"));
  const std::string verdictOnly =
      env.host.AddMail(Mail("e@example.org", "taught", "common\twords", "X-Sparrel-Result: spam\r\nX-Sparrel-BayesResult: 0.99\r\n"));
  for (const auto& id : {never, asClean, verdictOnly}) {
    env.host.SetCurrentMail(id);
    EXPECT_EQ(UnlearnCurrentMail(true, true), 1) << id;
    EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesNotLearnedSpam) << id;
  }
  EXPECT_EQ(UnlearnCurrentMail(false, true), 1);  // nothing was learned as clean either
  EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesNotLearnedClean);

  // No mail at all.
  ClearCurrentMail(env);
  EXPECT_EQ(UnlearnCurrentMail(true, true), 1);
  EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesNoMailSelected);

  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "common"), 1);
  EXPECT_EQ(State().settings.spamMailCount, 1);
  EXPECT_EQ(env.PluginFile("Sparrel.spm"), spm);
  EXPECT_EQ(env.PluginFile("Sparrel.ini"), ini);
  EXPECT_FALSE(platform::FileExists(env.PluginFolder() + "Sparrel.cln"));
}

TEST(Unlearning, TakesBackABatchLearnedMailAndNeverCountsBelowZero) {
  PluginEnvironment env;
  const std::string m = env.host.AddMail(Mail("a@example.org", "batch", "batch\twords"));
  env.host.Select({m});
  ASSERT_EQ(LearnSelectedMails(true), 0);
  ASSERT_EQ(CountOf(Classifier().spamTokenDb, "batch"), 2);  // subject and body
  // The counter was lost (an older settings file): it stays at 0.
  State().settings.spamMailCount = 0;
  env.host.SetCurrentMail(m);
  EXPECT_EQ(UnlearnCurrentMail(true, true), 0);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "batch"), 0);
  EXPECT_EQ(Classifier().spamTokenDb.GetCount(), 0);
  EXPECT_EQ(State().settings.spamMailCount, 0);
  EXPECT_EQ(Ini(env, "SpamMailCount"), "0");
  EXPECT_EQ(env.host.Field(m, "X-Sparrel-Comment"), "");
  EXPECT_EQ(env.host.Field(m, "X-Sparrel-Result"), "spam");
  EXPECT_EQ(UnlearnCurrentMail(true, false), 1);
}

// The reported case: a clean mail that the classifier judged spam, never
// learned, is corrected; the spam learned before must still be caught.
TEST(Unlearning, CorrectingAVerdictKeepsTheScoresOfLearnedSpam) {
  PluginEnvironment env;
  const char* spamWords[] = {"casino jackpot bonus", "lottery winner claim", "cheap replica watches",
                             "viagra pharmacy discount", "mortgage refinance offer"};
  const char* cleanWords[] = {"meeting agenda minutes", "project schedule review", "quarterly budget figures",
                              "holiday team dinner", "release notes draft"};
  std::vector<std::string> spamIds, spamSources, cleanIds;
  for (int i = 0; i < 30; ++i) {
    const std::string w = spamWords[i % 5];
    spamSources.push_back(Mail("deals" + std::to_string(i) + "@promo.example", "Amazing " + w,
                               "Buy now " + w + " unbelievable prices click here limited offer"));
    spamIds.push_back(env.host.AddMail(spamSources.back()));
    const std::string c = cleanWords[i % 5];
    cleanIds.push_back(env.host.AddMail(Mail("colleague" + std::to_string(i) + "@example.org", "Re: " + c,
                                             "Hello, attached are the " + c + " we discussed yesterday regards")));
  }
  env.host.Select(spamIds);
  ASSERT_EQ(LearnSelectedMails(true), 0);
  env.host.Select(cleanIds);
  ASSERT_EQ(LearnSelectedMails(false), 0);
  ASSERT_EQ(State().settings.spamMailCount, 30);

  std::vector<float> before;
  for (const auto& s : spamSources) before.push_back(ScoreOf(s));
  for (float score : before) ASSERT_GE(score, State().settings.bayes.judge);

  // A colleague's mail about a casino offer: judged spam, never learned.
  const std::string clean = Mail("colleague1@example.org", "Amazing casino jackpot bonus",
                                 "Buy now casino jackpot bonus unbelievable prices click here");
  const float verdict = ScoreOf(clean);
  ASSERT_GE(verdict, State().settings.bayes.judge);
  const std::string judged =
      env.host.AddMail(Mail("colleague1@example.org", "Amazing casino jackpot bonus",
                            "Buy now casino jackpot bonus unbelievable prices click here",
                            "X-Sparrel-Result: spam\r\nX-Sparrel-BayesResult: " + FloatText(verdict) + "\r\n"));
  const std::string spm = env.PluginFile("Sparrel.spm");
  env.host.SetCurrentMail(judged);
  EXPECT_EQ(CmdAutoLearn({}), 0);
  EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesAutoBayesDone);

  // Learned as clean only: the spam database and its counter are as they were.
  EXPECT_EQ(env.PluginFile("Sparrel.spm"), spm);
  EXPECT_EQ(State().settings.spamMailCount, 30);
  EXPECT_EQ(State().settings.whiteMailCount, 31);
  EXPECT_EQ(Ini(env, "SpamMailCount"), "30");
  EXPECT_EQ(env.host.Field(judged, "X-Sparrel-Learn"), "clean");
  for (std::size_t i = 0; i < spamSources.size(); ++i) {
    const float after = ScoreOf(spamSources[i]);
    EXPECT_GE(after, State().settings.bayes.judge) << i;
    EXPECT_NEAR(after, before[i], 0.01) << i;
  }
}

// A correction of a mail that the filter did learn as spam takes exactly
// that learning back before learning it as clean.
TEST(Unlearning, CorrectingAMailLearnedAsSpamTakesItsCountsBack) {
  PluginEnvironment env;
  const std::string other = env.host.AddMail(Mail("a@example.org", "prize", "winner\tprize"));
  env.host.SetCurrentMail(other);
  CmdSpamLearn();
  const std::string judged = env.host.AddMail(Mail("b@example.org", "prize", "winner\tprize",
                                                   "X-Sparrel-Result: spam\r\nX-Sparrel-BayesResult: 0.99\r\n"
                                                   "X-Sparrel-Learn: spam\r\nX-Sparrel-Comment: AUTO-LEARN\r\n"));
  Classifier().mailTokenList.clear();
  env.host.SetCurrentMail(judged);
  RegisterTokens(false, "", false, false);
  PutAnalysedTokens(true);  // what the filter's automatic learning did
  ASSERT_EQ(CountOf(Classifier().spamTokenDb, "winner"), 2);
  ASSERT_EQ(State().settings.spamMailCount, 2);
  EXPECT_EQ(CmdAutoLearn({}), 0);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "winner"), 1);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "prize"), 2);  // subject and body of the other mail
  EXPECT_EQ(CountOf(Classifier().cleanTokenDb, "winner"), 1);
  EXPECT_EQ(State().settings.spamMailCount, 1);
  EXPECT_EQ(State().settings.whiteMailCount, 1);
  EXPECT_EQ(env.host.Field(judged, "X-Sparrel-Learn"), "clean");
}

// Without a mail the single-mail learning commands learn and count nothing.
TEST(Learning, WithoutACurrentMailNothingIsLearnedOrCounted) {
  PluginEnvironment env;
  const std::string m = env.host.AddMail(Mail("a@example.org", "some", "learned\twords"));
  env.host.SetCurrentMail(m);
  CmdSpamLearn();
  CmdWhiteLearn();
  const std::string spm = env.PluginFile("Sparrel.spm"), cln = env.PluginFile("Sparrel.cln");
  const std::string ini = env.PluginFile("Sparrel.ini");
  ClearCurrentMail(env);
  for (const bool spam : {true, false}) {
    EXPECT_EQ(spam ? CmdSpamLearn() : CmdWhiteLearn(), 1);
    EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesNoMailSelected);
    EXPECT_EQ(LearnSelectedMails(spam), 0);
    EXPECT_EQ(env.ui.boxes.back().text, msg::kBayesNoMailSelected);
    EXPECT_EQ(RegisterTokens(true, "", spam, false), 0);
  }
  EXPECT_EQ(State().settings.spamMailCount, 1);
  EXPECT_EQ(State().settings.whiteMailCount, 1);
  EXPECT_EQ(env.PluginFile("Sparrel.spm"), spm);
  EXPECT_EQ(env.PluginFile("Sparrel.cln"), cln);
  EXPECT_EQ(env.PluginFile("Sparrel.ini"), ini);

  // A selected mail that is gone by the time the batch reaches it is passed
  // over, not replaced by the mail still current.
  const std::string other = env.host.AddMail(Mail("b@example.org", "other", "fresh\twords"));
  env.host.Select({other, env.host.Inbox() + "99999999.eml"});
  EXPECT_EQ(LearnSelectedMails(true), 0);
  EXPECT_EQ(CountOf(Classifier().spamTokenDb, "fresh"), 1);
  EXPECT_EQ(State().settings.spamMailCount, 2);
}

}  // namespace
}  // namespace sparrel
