/*
 * Tests the Bayes scoring pieces one at a time: the capped ratio, per-token evidence in the PG, GR
 * and GF modes, and Graham's combination with its choice of the most telling tokens. It also
 * covers Robinson's combination, the incomplete beta and Student tail functions, scoring of the
 * current mail's tokens, FloatText, and the settings page's checks and presets. Most tests build
 * two word lists through Dbs and compare exact floats, so the expected values depend on the same
 * float rounding as the scoring code.
 */
#include "plugin/bayes/scoring.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/plugin_environment.hpp"
#include "platform/files.hpp"
#include "plugin/bayes/incomplete_beta.hpp"
#include "plugin/bayes/settings_page.hpp"
#include "plugin/core/process_state.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using test::PluginEnvironment;

// The returned context points into this object and is valid only while it lives. Both mail counts
// default to 10.
struct Dbs {
  TD2WordList spam, clean;
  ScoringContext Ctx(long long spamMails = 10, long long whiteMails = 10) {
    ScoringContext c;
    c.spam = &spam;
    c.clean = &clean;
    c.spamMails = spamMails;
    c.whiteMails = whiteMails;
    return c;
  }
};

TEST(Scoring, CappedRatio) {
  // Divides a count by a mail count and caps the result, at 1 by default or at the third argument.
  // So 3/10 = 0.3, 30/10 is capped to 1, and a cap of 0.2 gives 0.2. With no mails, any count
  // gives 1 and zero gives 0.
  EXPECT_EQ(CappedRatio(3, 10), 0.3f);
  EXPECT_EQ(CappedRatio(30, 10), 1.0f);
  EXPECT_EQ(CappedRatio(3, 10, 0.2f), 0.2f);
  EXPECT_EQ(CappedRatio(3, 0), 1.0f);  // defined: no mails counted
  EXPECT_EQ(CappedRatio(0, 0), 0.0f);
}

TEST(Scoring, ProbabilityExampleIsPointSix) {
  Dbs d;
  d.spam.Add("token", 3, 0);
  d.clean.Add("token", 1, 0);
  // Spam gives 3/10 = 0.3. In PG the clean count is doubled, 2/10 = 0.2. The probability is 0.3 /
  // (0.3 + 0.2) = 0.6.
  const auto e = EvidenceOf("token", ScoreMode::PG, d.Ctx());
  EXPECT_EQ(e.spamRatio, 0.3f);
  EXPECT_EQ(e.cleanRatio, 0.2f);
  EXPECT_EQ(e.probability, 0.6f);
  // Not enough evidence (TokenJudgeNum 6): NoneToken.
  auto ctx = d.Ctx();
  // The 3 + 1 = 4 occurrences fall below 6, so the token takes the NoneToken value 0.4.
  ctx.tokenJudgeNum = 6;
  EXPECT_EQ(EvidenceOf("token", ScoreMode::PG, ctx).probability, 0.4f);
  // GR: the clean count is not doubled and TokenJudgeNum does not apply.
  const auto g = EvidenceOf("token", ScoreMode::GR, d.Ctx());
  EXPECT_EQ(g.cleanRatio, 0.1f);
  EXPECT_EQ(g.n, 4);
  // An unknown word also takes the NoneToken value 0.4.
  EXPECT_EQ(EvidenceOf("unknown", ScoreMode::PG, d.Ctx()).probability, 0.4f);
}

TEST(Scoring, ThreeTokenPgMailCombinesTwelveNoneTokenValues) {
  Dbs d;
  d.spam.Add("spammy", 9, 0);  // p = 1
  d.clean.Add("clean", 9, 0);  // p = 0 -> counts as NoneToken
  std::vector<TokenEvidence> ev = {EvidenceOf("spammy", ScoreMode::PG, d.Ctx()),
                                   EvidenceOf("clean", ScoreMode::PG, d.Ctx()),
                                   EvidenceOf("other", ScoreMode::PG, d.Ctx())};
  EXPECT_EQ(ev[0].probability, 1.0f);
  EXPECT_EQ(ev[1].probability, 0.0f);
  // Fifteen slots are always filled. The three real tokens come first, with p = 0 replaced by 0.4,
  // and twelve empty-word slots at 0.4 follow.
  const auto g = CombineGraham(ev, 15, 0.4f);
  ASSERT_EQ(g.combined.size(), 15u);
  EXPECT_EQ(g.combined[0].probability, 1.0f);
  EXPECT_EQ(g.combined[0].word, "spammy");
  EXPECT_EQ(g.combined[1].probability, 0.4f);
  EXPECT_EQ(g.combined[1].word, "clean");
  EXPECT_EQ(g.combined[2].word, "other");
  int none = 0;
  for (std::size_t i = 3; i < 15; ++i) {
    EXPECT_EQ(g.combined[i].probability, 0.4f);
    EXPECT_EQ(g.combined[i].word, "");
    ++none;
  }
  EXPECT_EQ(none, 12);
  // prod = 1 * 0.4^14, inv = 0 -> score 1.
  EXPECT_EQ(g.score, 1.0f);
}

TEST(Scoring, OnlyCleanTokensGiveZeroReportedAsPointZeroOne) {
  Dbs d;
  std::vector<TokenEvidence> ev;
  for (int i = 0; i < 16; ++i) {
    const std::string w = "c" + std::to_string(i);
    d.clean.Add(w, 5, 0);
    ev.push_back(EvidenceOf(w, ScoreMode::PG, d.Ctx()));
  }
  // Sixteen tokens known only as clean drive the score to 0, which is reported as 0.01.
  EXPECT_EQ(CombineGraham(ev, 15, 0.4f).score, 0.01f);
}

TEST(Scoring, SelectionTakesTheTokensFarthestFromHalfHighSideOnTies) {
  std::vector<TokenEvidence> ev;
  for (float p : {0.5f, 0.9f, 0.1f, 0.2f, 0.8f, 0.99f}) {
    TokenEvidence t;
    t.probability = p;
    t.word = std::to_string(p);
    ev.push_back(t);
  }
  // Keeps 4 of 6 tokens: 0.99 first as the farthest from 0.5, with 0.2 and 0.5 dropped.
  const auto g = CombineGraham(ev, 4, 0.4f);
  std::vector<float> got;
  for (const auto& c : g.combined) got.push_back(c.probability);
  // Distances in extended precision: 0.9f - 0.5 = 0.39999998 < 0.5 - 0.1f = 0.40000000,
  // so 0.1 goes first; then 0.9 (0.39999998) beats 0.2 (0.29999999) and 0.8f (0.30000001) beats 0.2.
  EXPECT_EQ(got, (std::vector<float>{0.99f, 0.1f, 0.9f, 0.8f}));
}

// The described selection: two bubble sorts of N passes exchanging only
// strictly out-of-order neighbours, then the two cursors.
std::vector<std::string> BubbleSelection(const std::vector<TokenEvidence>& ev, std::size_t k) {
  // Index lists let equal probabilities keep their input order, since the swaps need strict order.
  // high ends with probabilities falling and low with them rising.
  std::vector<std::size_t> high(ev.size()), low(ev.size());
  for (std::size_t i = 0; i < ev.size(); ++i) high[i] = low[i] = i;
  for (std::size_t pass = 0; pass < ev.size(); ++pass)
    for (std::size_t j = 0; j + 1 < ev.size(); ++j) {
      if (ev[high[j]].probability < ev[high[j + 1]].probability) std::swap(high[j], high[j + 1]);
      if (ev[low[j]].probability > ev[low[j + 1]].probability) std::swap(low[j], low[j + 1]);
    }
  std::vector<std::string> out;
  // Each step compares the next high and low candidates by their distance from 0.5 in long double.
  // The low side wins only when strictly farther, so ties go to the high side.
  std::size_t h = 0, l = 0;
  for (std::size_t e = 0; e < k; ++e) {
    if ((static_cast<long double>(ev[high[h]].probability) - 0.5L) < (0.5L - static_cast<long double>(ev[low[l]].probability)))
      out.push_back(ev[low[l++]].word);
    else
      out.push_back(ev[high[h++]].word);
  }
  return out;
}

TEST(Scoring, SelectionMatchesTheDescribedBubbleSort) {
  // Sizes of 15 to 74 and k from 1 to 15, drawn from nine values with many ties, check
  // CombineGraham's order against the reference word by word.
  std::mt19937 rng(99);
  const float values[] = {0.0f, 0.01f, 0.2f, 0.4f, 0.5f, 0.6f, 0.8f, 0.99f, 1.0f};
  for (int round = 0; round < 300; ++round) {
    std::vector<TokenEvidence> ev(15 + rng() % 60);
    for (std::size_t i = 0; i < ev.size(); ++i) {
      ev[i].probability = values[rng() % 9];
      ev[i].word = "t" + std::to_string(i);
    }
    const std::size_t k = 1 + rng() % 15;
    const auto g = CombineGraham(ev, static_cast<int>(k), 0.4f);
    std::vector<std::string> got;
    for (const auto& c : g.combined) got.push_back(c.word);
    ASSERT_EQ(got, BubbleSelection(ev, k)) << "round " << round;
  }
}

TEST(Scoring, UndefinedPgCaseIsDefined) {
  // prod + inv = 0: probabilities 1 and 0 both combined.
  std::vector<TokenEvidence> ev(15);
  ev[0].probability = 1.0f;
  ev[1].probability = 0.0f;
  for (std::size_t i = 2; i < 15; ++i) ev[i].probability = 0.4f;
  // The 1 and the 0 cancel in the product, so the thirteen 0.4 values decide the side.
  const auto g = CombineGraham(ev, 15, 0.4f);
  EXPECT_TRUE(std::isfinite(g.score));
  EXPECT_GT(g.score, 0.0f);
  EXPECT_LT(g.score, 0.5f);  // thirteen 0.4 tip it to the clean side
}

TEST(Scoring, GrWithAllTokensUnknownScoresPointFour) {
  Dbs d;
  std::vector<TokenEvidence> ev;
  for (int i = 0; i < 7; ++i) ev.push_back(EvidenceOf("u" + std::to_string(i), ScoreMode::GR, d.Ctx()));
  // Each unknown word counts 0.4 in GR, so P' = 0.4, Q' = 0.6 and the score stays at 0.4.
  const auto r = CombineRobinson(ev, false);
  EXPECT_NEAR(static_cast<double>(r.pPrime), 0.4, 1e-6);
  EXPECT_NEAR(static_cast<double>(r.qPrime), 0.6, 1e-6);
  EXPECT_NEAR(r.score, 0.4f, 1e-6);
}

TEST(Scoring, GfIsDefinedAndOrdered) {
  Dbs d;
  d.spam.Add("s", 10, 0);
  d.clean.Add("c", 10, 0);
  std::vector<TokenEvidence> spammy, cleanish;
  for (int i = 0; i < 5; ++i) {
    spammy.push_back(EvidenceOf("s", ScoreMode::GF, d.Ctx()));
    cleanish.push_back(EvidenceOf("c", ScoreMode::GF, d.Ctx()));
  }
  // Five tokens with a count of 10 in one list only place the score on that list's side of 0.5.
  const float hi = CombineRobinson(spammy, true).score;
  const float lo = CombineRobinson(cleanish, true).score;
  EXPECT_TRUE(std::isfinite(hi));
  EXPECT_TRUE(std::isfinite(lo));
  EXPECT_GT(hi, 0.5f);
  EXPECT_LT(lo, 0.5f);
  // f = 1 exactly: P = 0, a geometric mean of 0, taken at its limit.
  std::vector<TokenEvidence> ones(3);
  for (auto& t : ones) {
    t.probability = 1.0f;
    t.n = 1000000;
  }
  const auto r = CombineRobinson(ones, true);
  EXPECT_TRUE(std::isfinite(r.score));
  // A value unequal to itself can only be NaN, so this checks that the GR combination of these
  // tokens is not NaN.
  EXPECT_EQ(CombineRobinson(ones, false).score, CombineRobinson(ones, false).score);
}

TEST(Scoring, IncompleteBetaAndStudentTail) {
  // I_0.5(2,3) = (6 + 4 + 1)/16 = 0.6875. The next two lines use the closed forms I_x(a,1) = x^a
  // and I_x(1,b) = 1 - (1-x)^b.
  EXPECT_NEAR(IncompleteBeta(2, 3, 0.5), 0.6875, 1e-14);
  EXPECT_NEAR(IncompleteBeta(3, 1, 0.7), std::pow(0.7, 3), 1e-14);
  EXPECT_NEAR(IncompleteBeta(1, 4, 0.3), 1 - std::pow(0.7, 4), 1e-14);
  EXPECT_NEAR(IncompleteBeta(50, 60, 0.45), 0.46, 0.05);
  EXPECT_EQ(IncompleteBeta(2, 3, 0), 0.0);
  EXPECT_EQ(IncompleteBeta(2, 3, 1), 1.0);
  // Symmetry I_x(a,b) = 1 - I_{1-x}(b,a), across both branches.
  for (double x : {0.01, 0.2, 0.5, 0.8, 0.97})
    EXPECT_NEAR(IncompleteBeta(4.5, 0.5, x), 1 - IncompleteBeta(0.5, 4.5, 1 - x), 1e-12) << x;
  // A two-sided tail: for one degree of freedom, P(|T| > 1) is 0.5.
  EXPECT_NEAR(StudentTailProbability(1, 1.0), 0.5, 1e-14);  // Cauchy
  for (double x : {0.0, 0.5, 1.0, 3.0}) EXPECT_NEAR(StudentTailProbability(2, x), 1 - x / std::sqrt(2 + x * x), 1e-12);
  // Zero degrees of freedom and an infinite x both give 0.
  EXPECT_EQ(StudentTailProbability(0, 1.0), 0.0);
  EXPECT_EQ(StudentTailProbability(4, INFINITY), 0.0);
  // Large degrees of freedom (the lgamma path).
  const double t = StudentTailProbability(600, 1.96);
  // At 600 degrees the distribution is close to normal, where 1.96 leaves about 0.05 in both tails
  // together.
  EXPECT_NEAR(t, 0.05, 0.002);
}

TEST(Scoring, ScoreCurrentTokensByModeWithLogLines) {
  PluginEnvironment env;
  auto& s = State().settings;
  s.logging = "True";
  auto& c = Classifier();
  c.mailTokenList = {"a", "b", "c"};
  s.bayes.mode = "PG";
  // A PG score fills the significant list from the three tokens and pads it. Slot 15 exists but is
  // empty.
  EXPECT_EQ(ScoreCurrentTokens(), ScoreGraham());
  EXPECT_EQ(c.significantTokens[0].word, "a");
  EXPECT_EQ(c.significantTokens[15].word, "");
  s.bayes.mode = "GR";
  EXPECT_NEAR(ScoreCurrentTokens(), 0.4f, 1e-6);
  // The mode text must match exactly: "pg" scores 0, as GF does with no tokens.
  s.bayes.mode = "pg";
  EXPECT_EQ(ScoreCurrentTokens(), 0.0f);
  c.mailTokenList.clear();
  s.bayes.mode = "GF";
  EXPECT_EQ(ScoreCurrentTokens(), 0.0f);
  const std::string log = platform::ReadFile(env.PluginFolder() + "Sparrel.log").value_or("");
  EXPECT_NE(log.find(" [SpamJudgeTest]Start!\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [SpamJudgeTest]Count 4\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [SpamJudgeTest]Judgement: 0.0"), std::string::npos);
  EXPECT_NE(log.find(" [SpamJudgeTest(GR)]Gary Robinson\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [SpamJudgeTest(GR)]Judgement: 0.40000"), std::string::npos);
}

TEST(Scoring, FloatTextLikeThePlatform) {
  const struct {
    long double value;
    const char* text;
  } cases[] = {
      {0.9f, "0.899999976158142"}, {0.5, "0.5"},         {1e-7, "1E-7"},          {0.0, "0"},
      {5e-5, "0.00005"},           {1.5e-5, "0.000015"}, {1e-5, "0.00001"},       {9.5e-6, "9.5E-6"},
      {-0.25, "-0.25"},            {100, "100"},         {123.456, "123.456"},    {1e15, "1E15"},
      {2.5e-20L, "2.5E-20"},       {999999999999999.0L, "999999999999999"},
  };
  // FloatText gives at most 15 significant digits with no trailing zeros, and switches to E
  // notation below 1e-5 and at 1e15. For example, 0.9f shows its float error as 0.899999976158142.
  for (const auto& c : cases) EXPECT_EQ(FloatText(c.value), c.text) << static_cast<double>(c.value);
}

TEST(SettingsPage, ChecksAndResets) {
  BayesSettings s;
  // The text and the value change only when the input is in range. A refused value keeps or
  // restores the setting and returns it as editText. For example, NoneToken 0.41 keeps 0.4, Judge
  // 0.3 becomes 0.9, CutOff 25 becomes 20 with a message, and CutOff 10 brings back 15.
  auto r = CheckBayesEdit(BayesEdit::NoneToken, "0.4", s);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(s.noneToken, 0.4);
  r = CheckBayesEdit(BayesEdit::NoneToken, "0.41", s);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], msg::kBayesCheckNoneToken);
  EXPECT_EQ(r.editText, "0.4");
  EXPECT_EQ(s.noneToken, 0.4);
  r = CheckBayesEdit(BayesEdit::Judge, "0.3", s);
  EXPECT_EQ(r.editText, "0.9");
  EXPECT_EQ(s.judge, 0.9);
  r = CheckBayesEdit(BayesEdit::CutOff, "25", s);
  EXPECT_EQ(r.messages, (std::vector<std::string>{std::string(msg::kBayesCheckCutOffHigh)}));
  EXPECT_EQ(s.cutOff, 20);
  r = CheckBayesEdit(BayesEdit::CutOff, "10", s);
  EXPECT_EQ(r.editText, "15");
  // A non-number beeps, names the text between the two message parts, and restores 300.
  r = CheckBayesEdit(BayesEdit::TokenMaxNum, "abc", s);
  EXPECT_TRUE(r.errorBeep);
  EXPECT_EQ(r.messages[0], std::string(msg::kBayesNotNumberHead) + "abc" + std::string(msg::kBayesNotNumberTail));
  EXPECT_EQ(r.editText, "300");
  r = CheckBayesEdit(BayesEdit::TokenMaxNum, "4294967396", s);  // would wrap to 100 in 32 bits
  EXPECT_TRUE(r.errorBeep);
  EXPECT_EQ(s.tokenMaxNum, 300);
  r = CheckBayesEdit(BayesEdit::CutOff, "x", s);
  EXPECT_EQ(r.editText, "15");
  r = CheckBayesEdit(BayesEdit::TokenJudgeNum, "3", s);
  EXPECT_EQ(s.tokenJudgeNum, 3);
}

TEST(SettingsPage, MethodSelectionAndPresets) {
  BayesSettings s;
  // Answers nothing when the second argument is true. Otherwise it sets the mode and returns the
  // texts to show: index 1 gives GR with judge 0.5 and CutOff disabled, and index 0 gives judge
  // 0.9.
  EXPECT_FALSE(SelectBayesMethod(1, true, s));
  auto m = SelectBayesMethod(1, false, s);
  EXPECT_EQ(m->judgeText, "0.5");
  EXPECT_FALSE(m->cutOffEnabled);
  EXPECT_EQ(s.mode, "GR");
  BayesEditTexts t;
  ApplyBayesPreset(BayesPreset::Strong, s, t);
  EXPECT_EQ(t.judge, "0.45");
  EXPECT_EQ(s.tokenMaxNum, 200);
  EXPECT_EQ(s.cutOff, 15);  // unchanged for GR
  m = SelectBayesMethod(0, false, s);
  EXPECT_EQ(m->judgeText, "0.9");
  // After index 0, the Weak preset does set CutOff, to 18, along with judge 0.93, TokenJudgeNum 6
  // and NoneToken 0.38.
  ApplyBayesPreset(BayesPreset::Weak, s, t);
  EXPECT_EQ(s.cutOff, 18);
  EXPECT_EQ(s.tokenJudgeNum, 6);
  EXPECT_EQ(s.judge, 0.93);
  EXPECT_EQ(t.noneToken, "0.38");
}

}  // namespace
}  // namespace sparrel
