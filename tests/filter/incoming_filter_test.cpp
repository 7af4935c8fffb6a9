// The incoming filter's chain in-process: verdicts with their header lines,
// return codes and counts, the two-call protocol, the block-list snapshot,
// automatic learning, the registration cache and the Combz mode.
#include "plugin/filter/incoming_filter.hpp"

#include <gtest/gtest.h>

#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/header_analysis.hpp"
#include "plugin/filter/pending_move.hpp"
#include "plugin/listsvc/registration_cache.hpp"
#include "sparrel/messages.hpp"
#include "test_support.hpp"

namespace {

using namespace sparrel;
using filter_test::MasterList;

// "未承諾広告※..." encoded as a Japanese mailer writes it.
constexpr const char* kUnconsentedSubject = "=?ISO-2022-JP?B?GyRCTCQ+NUJ6OS05cCIoOiMkQCQxQTRJSkg+M1slOyE8JWsbKEI=?=";

// Builds a test mail whose defaults pass every check. Each setter changes one part and returns the
// object, so cases read as TestMail().From(...).Ip(...).
struct TestMail {
  std::string from = "Carol <carol@example.net>";
  std::string ip = "192.0.2.44";  // the relay that handed the mail over; empty: none
  std::string subject = "Notes for the weekend";
  std::string body = "Here are the notes we talked about.";
  std::string extraHeader;

  TestMail& From(std::string v) { return from = std::move(v), *this; }
  TestMail& Ip(std::string v) { return ip = std::move(v), *this; }
  TestMail& Subject(std::string v) { return subject = std::move(v), *this; }
  TestMail& Body(std::string v) { return body = std::move(v), *this; }
  TestMail& Extra(std::string v) { return extraHeader = std::move(v), *this; }

  // The relay Received line and its tab continuation come first, then the extra header, so an
  // address in Extra is a later candidate than the relay's. With the defaults the mail has 8
  // lines, and a one-line Extra makes 9.
  std::string Text() const {
    std::string m;
    if (!ip.empty()) m += "Received: from relay.example.net (relay.example.net [" + ip + "])\r\n\tby mx.example.com\r\n";
    m += extraHeader + "From: " + from + "\r\nTo: user@example.com\r\nSubject: " + subject + "\r\n\r\nHello,\r\n" + body + "\r\n";
    return m;
  }
};

// The TempPluginFolder member is built before this body runs. The TLD entries from msg::kTLD and
// an emptied master block list therefore belong to each test's own folder.
class IncomingFilter : public ::testing::Test {
 protected:
  IncomingFilter() {
    FilterLists().rejectedTldList.LoadEntries(msg::kTLD);
    MasterList({});
  }

  Settings& S() { return State().settings; }
  RetrievalValues& R() { return State().retrieval; }
  FilterAnswer Filter(const std::string& message) { return FilterIncomingMail(message, services); }
  FilterAnswer Filter(const TestMail& mail) { return Filter(mail.Text()); }
  std::string Log() const { return folder.Log(); }
  // The text must be followed directly by CRLF, so a logged line is matched at its end and not as
  // a prefix of a longer line.
  bool Logged(const std::string& line) const { return Log().find(line + "\r\n") != std::string::npos; }
  int Count(const std::string& text) const {
    const std::string log = Log();
    int n = 0;
    // Searching again from at + 1 counts overlapping occurrences too.
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  void WhiteList(const std::string& entry) { FilterLists().mailWhiteList.FillOrAppend(entry, "test"); }
  // Ticks every entry whose key equals `key`, such as ".cn"; entries with other keys keep their
  // state.
  void TickTld(const std::string& key) {
    auto& tld = FilterLists().rejectedTldList;
    for (std::size_t i = 0; i < tld.Size(); ++i)
      if (RejectedTldList::KeyOf(tld.Entries()[i]) == key) tld.SetTicked(i, true);
  }
  void Block(const std::vector<std::string>& ips) {
    std::vector<std::uint32_t> numbers;
    for (const auto& ip : ips) numbers.push_back(IpToNumber(ip));
    MasterList(numbers);
  }
  // Teaches the classifier: every word of `spamWords` only in spam, of `cleanWords` only in clean mail.
  void Train(const std::string& spamWords, const std::string& cleanWords) {
    // Six rounds of each give every word counts on its own side only. The tests below expect these
    // spam words to produce X-Sparrel-BayesResult: 1.
    for (int i = 0; i < 6; ++i) {
      RegisterTokens(true, TestMail().Body(spamWords).Text(), true, false);
      RegisterTokens(true, TestMail().Body(cleanWords).Text(), false, false);
    }
  }
  // Ends the retrieval as the mail client's end-of-retrieval callback does.
  void EndRetrieval() {
    // With the retrieval flag cleared, the next Filter call starts a new retrieval and takes a new
    // block-list snapshot.
    State().flags.retrievalInProgress = false;
    R().retrievalSpamCount = 0;
  }

  filter_test::TempPluginFolder folder;
  FilterServices services;
};

// result is the filter's return code, and spamCount is the retrieval's spam count after the one
// call.
struct VerdictCase {
  const char* name;
  TestMail mail;
  std::string lines;
  int result;
  int spamCount;
};

// In this table 3 is the call-again code: every spam case leaves a move pending, which the loop
// clears so each case starts alone. The white list matches regardless of case, but a rejected TLD
// must match in case. The advertising marker beats a white sender. A white sender with a blocked
// address and a blocked URL stays white and gets grey lines. Without an external address, even a
// white sender gets none.
TEST_F(IncomingFilter, EveryVerdictHasItsLinesReturnCodeAndCount) {
  WhiteList("alice@example.org");
  TickTld(".cn");
  Block({"203.0.113.7"});
  FilterLists().urlBlockList.Load("blocked.example\r\n");
  S().urlblOn = true;
  S().bayes.bayesOn = "False";  // the classifier's verdicts are tested below
  const VerdictCase cases[] = {
      {"clean", TestMail(), "X-Sparrel-Result: none", 0, 0},
      {"white", TestMail().From("Alice <ALICE@example.org>"), "X-Sparrel-Result: white", 0, 0},
      {"rejected domain",
       TestMail().From("Export <sales@factory.example.cn>"),
       "X-Sparrel-Result: spam\r\nX-Sparrel-TLD: .cn  -  China\r\nX-Sparrel-Learn: spam\r\nX-Sparrel-Comment: AUTO-LEARN",
       3, 1},
      {"domain in upper case is not rejected", TestMail().From("sales@factory.example.CN"), "X-Sparrel-Result: none", 0, 0},
      {"unsolicited advertising",
       TestMail().Subject(kUnconsentedSubject),
       "X-Sparrel-Result: spam\r\nX-Sparrel-Comment: MISHOUDAKU", 3, 1},
      {"white sender with the advertising marker",
       TestMail().From("alice@example.org").Subject(kUnconsentedSubject),
       "X-Sparrel-Result: spam\r\nX-Sparrel-Comment: MISHOUDAKU", 3, 1},
      {"blocked address", TestMail().Ip("203.0.113.7"), "X-Sparrel-Result: spam\r\nX-Sparrel-BLIP: 203.0.113.7", 3, 1},
      {"grey address",
       TestMail().From("alice@example.org").Ip("203.0.113.7").Body("see http://blocked.example/x"),
       "X-Sparrel-Result: white\r\nX-Sparrel-GreyIP:203.0.113.7\r\nX-Sparrel-GrayURL: blocked.example", 0, 0},
      {"blocked URL",
       TestMail().Body("Click http://Blocked.example/offer?id=1 now"),
       "X-Sparrel-Result: spam\r\nX-Sparrel-BLURL: blocked.example", 3, 1},
      {"no external address", TestMail().Ip("10.1.2.3"), "X-Sparrel-Result: none", 0, 0},
      {"white sender without external address", TestMail().From("alice@example.org").Ip(""), "X-Sparrel-Result: none", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    R().retrievalSpamCount = 0;
    const FilterAnswer answer = Filter(c.mail);
    EXPECT_EQ(answer.action, kActionAddHeader);
    EXPECT_EQ(answer.parameter, c.lines);
    EXPECT_EQ(answer.result, c.result);
    EXPECT_EQ(R().retrievalSpamCount, c.spamCount);
    EXPECT_EQ(State().flags.pendingMove, c.result == kFilterCallAgain);
    State().flags.pendingMove = false;
  }
}

TEST_F(IncomingFilter, LogTellsEachStepOfABlockedMessage) {
  S().logging = "True";
  Block({"198.51.100.9", "203.0.113.7"});
  const TestMail mail = TestMail().Ip("198.51.100.9").Subject("Buy").Extra("Received: from x ([203.0.113.7]) by y\r\n");
  S().bayes.bayesOn = "False";
  Filter(mail);
  for (const char* line : {" [BFilter]SpamCheck Start.", " [BFilter]List OK", " [BFilter]Message Count is 9",
                           " [BFilter]White Check Start...", " [BFilter]TLD Check Start...",
                           " [BFilter]From TLD(.net)", " [BFilter]Subject Check Start...",
                           " [BFilter]IPSearch Start... 3", " [BFilter]IP is 198.51.100.9",
                           " [BFilter]Spam Hit! is Subject: Buy IP is 198.51.100.9 in Line 0",
                           " [BFilter]SpamCheck End..."})
    EXPECT_TRUE(Logged(line)) << line << "\n" << Log();
  // Both addresses are logged when found; only the first blocked one is looked up.
  EXPECT_EQ(Count(" [BFilter]IP is 198.51.100.9\r\n"), 2) << Log();
  EXPECT_EQ(Count(" [BFilter]IP is 203.0.113.7\r\n"), 1) << Log();
}

// Each case filters the same spam twice. The first call leaves the move pending. The second
// answers where the mail goes, taken from mailOpe and selFol, or gives no action and 0 when
// noMoveFolder is set or the choice is unknown.
TEST_F(IncomingFilter, SecondCallMovesWhereTheUserChose) {
  struct MoveCase {
    const char* name;
    std::string mailOpe;
    bool noMoveFolder;
    std::optional<int> action;
    std::string parameter;
    int result;
  };
  const MoveCase cases[] = {
      {"trash", "Trash", false, kActionMove, "\\!Trash\\", 1},
      {"selected folder", "Sel", false, kActionMove, "\\Spam\\Caught\\", 1},
      {"not moved", "Trash", true, std::nullopt, "", 0},
      {"unknown choice ends like not moved", "Elsewhere", false, std::nullopt, "", 0},
  };
  S().selFol = "\\Spam\\Caught\\";
  S().bayes.bayesOn = "False";
  Block({"203.0.113.7"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    S().mailOpe = c.mailOpe;
    S().noMoveFolder = c.noMoveFolder;
    const TestMail spam = TestMail().Ip("203.0.113.7");
    ASSERT_EQ(Filter(spam).result, kFilterCallAgain);
    const FilterAnswer move = Filter(spam);
    EXPECT_EQ(move.action, c.action);
    EXPECT_EQ(move.parameter, c.parameter);
    EXPECT_EQ(move.result, c.result);
    EXPECT_FALSE(State().flags.pendingMove);
  }
}

// Either marker ends the message on the first call with kFilterNoRule and no pending move: the own
// marker answers none, and the upper-case flag answers already.
TEST_F(IncomingFilter, MarkerAnswersEndTheMessageWithTheirFirstCall) {
  S().xSpamFlag = true;
  const std::string ownMarker = "X-Mailer-Plugin: Sparrel for Kestrix!2 Ver.2.068\r\n";
  struct MarkerCase {
    std::string header;
    std::string lines;
  };
  const MarkerCase cases[] = {
      {ownMarker, "X-Sparrel-Result: none"},
      {"X-Spam-Flag: YES\r\n", "X-Sparrel-Result: already"},
  };
  for (const auto& c : cases) {
    const FilterAnswer answer = Filter(TestMail().Extra(c.header));
    EXPECT_EQ(answer.parameter, c.lines);
    EXPECT_EQ(answer.result, kFilterNoRule);
    EXPECT_FALSE(State().flags.pendingMove);
  }
  // A flag in lower case, or with the option off, does not count.
  EXPECT_EQ(Filter(TestMail().Extra("X-Spam-Flag: yes\r\n")).parameter, "X-Sparrel-Result: none");
  S().xSpamFlag = false;
  EXPECT_NE(Filter(TestMail().Extra("X-Spam-Flag: YES\r\n")).parameter, "X-Sparrel-Result: already");
}

// Neither gate starts a retrieval: noFilter and a running command both answer None before any flag
// is set.
TEST_F(IncomingFilter, GatesBeforeTheChainGiveNoAction) {
  S().logging = "True";
  S().noFilter = "True";
  EXPECT_EQ(Filter(TestMail()), FilterAnswer::None());
  EXPECT_TRUE(Logged(" [BFilter]NoFilter..."));
  S().noFilter = "False";
  State().flags.commandRunning = true;
  EXPECT_EQ(Filter(TestMail()), FilterAnswer::None());
  EXPECT_TRUE(Logged(" [BFilter]SpamReg..."));
  EXPECT_FALSE(State().flags.retrievalInProgress);
}

// The plain Filter calls complete each pending move. Two List OK lines prove that exactly two
// snapshots were taken, one before the Clear and one after EndRetrieval.
TEST_F(IncomingFilter, SnapshotIsTakenOncePerRetrieval) {
  S().logging = "True";
  S().bayes.bayesOn = "False";
  BlockListLock& master = MasterList({IpToNumber("203.0.113.7")});
  const TestMail listed = TestMail().Ip("203.0.113.7");
  EXPECT_EQ(Filter(listed).result, kFilterCallAgain);
  Filter(listed);  // the move
  master.Clear();  // a list update in the middle of the retrieval
  EXPECT_EQ(Filter(listed).result, kFilterCallAgain) << "the retrieval keeps its snapshot";
  Filter(listed);
  EndRetrieval();
  EXPECT_EQ(Filter(listed).result, kFilterNoRule) << "the next retrieval takes a new one";
  EXPECT_EQ(Count(" [BFilter]List OK"), 2);
}

// While the plug-in itself holds the lock, the mail passes without a verdict and without starting
// a retrieval. Once the lock is released, the same mail is caught.
TEST_F(IncomingFilter, OwnListUpdateAnswersThroughOnceAndKeepsNoState) {
  S().logging = "True";
  BlockListLock& master = MasterList({IpToNumber("203.0.113.7")});
  master.Take();  // the plug-in's own update, pumping messages while it decodes
  const FilterAnswer answer = Filter(TestMail().Ip("203.0.113.7"));
  EXPECT_EQ(answer.parameter, "X-Sparrel-Result: through");
  EXPECT_EQ(answer.result, kFilterNoRule);
  EXPECT_FALSE(State().flags.retrievalInProgress);
  EXPECT_TRUE(Logged(" [BFilter]Busy..."));
  EXPECT_FALSE(Logged(" [BFilter]SpamCheck End..."));
  master.Release();
  EXPECT_EQ(Filter(TestMail().Ip("203.0.113.7")).result, kFilterCallAgain);
}

// The first two calls leave a snapshot that holds 203.0.113.7. When another holder of the same
// name owns the lock, the filter logs this, keeps that old snapshot and still starts the
// retrieval, so the mail is caught.
TEST_F(IncomingFilter, ListLockedElsewhereKeepsThePreviousSnapshot) {
  S().logging = "True";
  S().bayes.bayesOn = "False";
  MasterList({IpToNumber("203.0.113.7")});
  Filter(TestMail().Ip("203.0.113.7"));
  Filter(TestMail().Ip("203.0.113.7"));
  EndRetrieval();
  BlockListLock otherHolder(filter_test::TestLockName());  // another copy of the mail client updating
  otherHolder.Take();
  EXPECT_EQ(Filter(TestMail().Ip("203.0.113.7")).result, kFilterCallAgain);
  EXPECT_TRUE(Logged(" [BFilter]Data Already Locked..."));
  EXPECT_TRUE(Logged(" [BFilter]Old List"));
  EXPECT_TRUE(State().flags.retrievalInProgress);
  otherHolder.Release();
}

TEST_F(IncomingFilter, ClassifierJudgesOnlyMailWithAnExternalAddress) {
  S().logging = "True";
  Train("jackpot casino bonus winnings", "agenda minutes budget review");
  const FilterAnswer spam = Filter(TestMail().Body("jackpot casino bonus winnings"));
  EXPECT_EQ(spam.parameter, "X-Sparrel-Result: spam\r\nX-Sparrel-BayesResult: 1");
  EXPECT_EQ(spam.result, kFilterCallAgain);
  EXPECT_TRUE(Logged(" [BFilter]Bayes Hit!"));
  Filter(TestMail());  // the move
  EXPECT_EQ(Filter(TestMail().Body("agenda minutes budget review")).parameter, "X-Sparrel-Result: none");

  const auto before = Count(" [BFilter]Bayes Check Start...");
  const FilterAnswer local = Filter(TestMail().Ip("192.168.1.20").Body("jackpot casino bonus winnings"));
  EXPECT_EQ(local.parameter, "X-Sparrel-Result: none");
  EXPECT_EQ(Count(" [BFilter]Bayes Check Start..."), before) << "never scored";
}

TEST_F(IncomingFilter, ScoreEqualToTheThresholdIsSpam) {
  // GR with only unknown words scores NoneToken: 0.4 as a 32-bit float.
  S().bayes.mode = "GR";
  // The threshold counts as spam when reached: a score equal to it is spam, and one 1e-9 above it
  // is not. The float cast gives both sides exactly the same value.
  S().bayes.judge = static_cast<double>(0.4f);
  EXPECT_EQ(Filter(TestMail()).result, kFilterCallAgain);
  Filter(TestMail());
  S().bayes.judge = static_cast<double>(0.4f) + 1e-9;
  EXPECT_EQ(Filter(TestMail()).result, kFilterNoRule);
}

TEST_F(IncomingFilter, BlockedMailTeachesTheClassifierWhatItMissed) {
  Train("jackpot casino bonus winnings", "agenda minutes budget review");
  Block({"203.0.113.7"});
  auto& spamDb = Classifier().spamTokenDb;
  int index = 0;
  ASSERT_FALSE(spamDb.Find("quarterly", index));
  // A blocked mail that the classifier misses is learned as spam. "quarterly" is absent from the
  // spam database before and present after, and learnedDuringRetrieval is set.
  const FilterAnswer missed = Filter(TestMail().Ip("203.0.113.7").Body("quarterly agenda minutes"));
  EXPECT_EQ(missed.parameter,
            "X-Sparrel-Result: spam\r\nX-Sparrel-BLIP: 203.0.113.7\r\nX-Sparrel-Learn: spam\r\n"
            "X-Sparrel-Comment: AUTO-LEARN");
  EXPECT_TRUE(spamDb.Find("quarterly", index));
  EXPECT_TRUE(R().learnedDuringRetrieval);
  Filter(TestMail());

  // Caught by the classifier as well: named with its score, nothing learned.
  const auto entries = spamDb.GetCount();
  EXPECT_EQ(Filter(TestMail().Ip("203.0.113.7").Body("jackpot casino bonus winnings")).parameter,
            "X-Sparrel-Result: spam\r\nX-Sparrel-BLIP: 203.0.113.7\r\nX-Sparrel-BayesResult: 1");
  Filter(TestMail());
  EXPECT_EQ(spamDb.GetCount(), entries);

  // Learning stopped: spam, nothing learned, and no line that says it was
  // (a correction would take the mail's words back out of the database).
  S().bayes.autoStudy = true;
  R().learnedDuringRetrieval = false;
  EXPECT_EQ(Filter(TestMail().Ip("203.0.113.7").Body("holiday schedule")).parameter,
            "X-Sparrel-Result: spam\r\nX-Sparrel-BLIP: 203.0.113.7");
  EXPECT_FALSE(spamDb.Find("holiday", index));
  EXPECT_FALSE(R().learnedDuringRetrieval);
  Filter(TestMail());
  TickTld(".cn");
  EXPECT_EQ(Filter(TestMail().From("Export <sales@factory.example.cn>").Body("holiday schedule")).parameter,
            "X-Sparrel-Result: spam\r\nX-Sparrel-TLD: .cn  -  China");
  EXPECT_FALSE(spamDb.Find("holiday", index));
}

// With the classifier on, a white sender's spam-like mail is simply white. With it off, the same
// mail scores above the threshold and is learned as clean, so its words enter the clean database.
TEST_F(IncomingFilter, WhiteMailIsLearnedAsCleanOnlyAboveTheThresholdWhileTheClassifierIsOff) {
  Train("jackpot casino bonus winnings", "agenda minutes budget review");
  WhiteList("carol@example.net");
  const FilterAnswer onTest = Filter(TestMail().Body("jackpot casino bonus winnings"));
  EXPECT_EQ(onTest.parameter, "X-Sparrel-Result: white");
  S().bayes.bayesOn = "False";
  const FilterAnswer learned = Filter(TestMail().Body("jackpot casino bonus winnings"));
  EXPECT_EQ(learned.parameter,
            "X-Sparrel-Result: white\r\nX-Sparrel-Learn: white\r\nX-Sparrel-Comment: AUTO-LEARN");
  EXPECT_EQ(learned.result, kFilterNoRule);
  int index = 0;
  EXPECT_TRUE(Classifier().cleanTokenDb.Find("jackpot", index));
}

TEST_F(IncomingFilter, CachedRegistrationTakesTheAddressesOfClassifierSpam) {
  Train("jackpot casino bonus winnings", "agenda minutes budget review");
  S().sipCache = true;
  FilterLists().ipWhiteList.FillOrAppend("192.0.2.44", "test");
  const TestMail spam = TestMail().Ip("198.51.100.3").Body("jackpot casino bonus winnings").Extra("Received: from a ([192.0.2.44]) by b\r\n");
  EXPECT_EQ(Filter(spam).parameter,
            "X-Sparrel-Result: spam\r\nX-Sparrel-BayesResult: 1\r\nX-Sparrel-Comment: AUTO-REGIST");
  Filter(spam);
  EXPECT_EQ(RegistrationCache().Items(), std::vector<std::string>{"198.51.100.3"});
  // While a registration is being sent, the verdict stays the same, but no AUTO-REGIST line
  // appears and the cache keeps one item.
  State().flags.serverSendBusy = true;  // a registration is being sent: nothing is added
  EXPECT_EQ(Filter(spam).parameter, "X-Sparrel-Result: spam\r\nX-Sparrel-BayesResult: 1");
  EXPECT_EQ(RegistrationCache().Count(), 1u);
}

// In Combz mode, noFilter and the X-Spam-Flag marker are ignored. The first call posts the report
// and the second answers the move to the scheck folder. The NG reply turns the comment into
// COMBZ-REPORT-ERROR and the second call into a forward to combzError, after which the error flag
// is cleared.
TEST_F(IncomingFilter, CombzModeReportsAndThenMovesOrForwards) {
  S().combzMode = true;
  S().noFilter = "True";  // the Combz mode filters anyway
  S().combzCheck = "scheck@combz.example";
  S().combzError = "errors@combz.example";
  Train("jackpot casino bonus winnings", "agenda minutes budget review");
  std::string path, form, reply = "Result: SUCCESS";
  services.postCombz = [&](const std::string& p, const std::string& body) {
    path = p;
    form = body;
    return reply;
  };
  // A hostile identifier cannot add fields to the form.
  const TestMail checked = TestMail().From("Checker <scheck@combz.example>").Body("jackpot casino bonus winnings").Extra("X-Spam-Flag: YES\r\nX-CombzmailUid: 42&result=0\r\n");
  const FilterAnswer report = Filter(checked);
  EXPECT_EQ(report.parameter,
            "X-Sparrel-Result: spam\r\nX-Sparrel-BayesResult: 1\r\nX-Sparrel-Comment: COMBZ-REPORT");
  EXPECT_EQ(report.result, kFilterCallAgain);
  EXPECT_EQ(path, "/scheck/result.php");
  // rfind from position 0 checks that the form begins with these fields. The uid's & and = arrive
  // percent-encoded in lower-case hex.
  EXPECT_EQ(form.rfind("result=1&uid=42%26result%3d0&word1=", 0), 0u) << form;
  EXPECT_NE(form.find("&word10="), std::string::npos) << form;
  EXPECT_EQ(Filter(checked), FilterAnswer::Move("\\!!!!Inbox\\scheck\\"));

  reply = "NGConnection refused";
  EXPECT_EQ(Filter(checked).parameter,
            "X-Sparrel-Result: spam\r\nX-Sparrel-BayesResult: 1\r\nX-Sparrel-Comment: COMBZ-REPORT-ERROR");
  EXPECT_EQ(Filter(checked), FilterAnswer::Forward("errors@combz.example"));
  EXPECT_FALSE(R().combzReportError);
}

TEST_F(IncomingFilter, CombzMailFromTheTrainingAddressesIsLearnedOnRetrieval) {
  S().combzMode = true;
  S().combzWhite = "white@combz.example";
  S().combzBlack = "black@combz.example";
  int index = 0;
  // Only mail from the two training addresses is learned: clean from combzWhite and spam from
  // combzBlack. Each is counted once and written to the database files.
  LearnCombzMail(TestMail().From("W <white@combz.example>").Body("harmless quarterly agenda").Text());
  LearnCombzMail(TestMail().From("B <black@combz.example>").Body("jackpot winnings").Text());
  LearnCombzMail(TestMail().From("someone@example.net").Body("unrelated words").Text());
  EXPECT_TRUE(Classifier().cleanTokenDb.Find("quarterly", index));
  EXPECT_TRUE(Classifier().spamTokenDb.Find("jackpot", index));
  EXPECT_FALSE(Classifier().spamTokenDb.Find("unrelated", index));
  EXPECT_EQ(S().whiteMailCount, 1);
  EXPECT_EQ(S().spamMailCount, 1);
  EXPECT_FALSE(folder.Read("Sparrel.spm").empty());
  EXPECT_FALSE(folder.Read("Sparrel.cln").empty());
}

TEST(FilterDecisions, LinesAndMarkers) {
  // Each of CRLF, LF and CR ends one line, and a final line end adds no empty line, so "a\r\n\r\n"
  // counts 2. FirstLineContaining numbers lines from 0 and gives -1 when nothing matches.
  EXPECT_EQ(CountLines(""), 0u);
  EXPECT_EQ(CountLines("a\r\nb\nc\rd"), 4u);
  EXPECT_EQ(CountLines("a\r\n\r\n"), 2u);
  EXPECT_EQ(FirstLineContaining("x\r\nfrom 203.0.113.7\r\n203.0.113.7", "203.0.113.7"), 1);
  EXPECT_EQ(FirstLineContaining("x\ry\n", "z"), -1);
  EXPECT_TRUE(IsUnconsentedSubject(filter_test::Sj("Subject: 未承諾広告※セール")));
  // The marker's bytes behind a lead byte that takes its first byte are no marker.
  EXPECT_FALSE(IsUnconsentedSubject("\x88" + filter_test::Sj("未承諾広告")));
}

}  // namespace
