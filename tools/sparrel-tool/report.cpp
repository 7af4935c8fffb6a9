/*
 * Builds sparrel-tool's text reports on the shared classifier state. LoadPluginFolder fills the
 * token databases and settings that the other functions read, so it must run first. TokensReport
 * and ScoreReport both call RegisterTokens, which rebuilds Classifier().mailTokenList for the
 * given source. Each report is then assembled from that list and the scoring helpers.
 */
#include "tools/sparrel-tool/report.hpp"

#include <cstdio>

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/bayes/tokenizer.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"

namespace sparrel::offline {
namespace {

// Rejoins the lines from SplitLines with LF so every report line ends in LF, including the last.
std::string Lf(const std::string& crlfText) {
  std::string out;
  for (const auto& l : SplitLines(crlfText)) out += l + "\n";
  return out;
}

// Fixed-point text with `digits` decimals; Fixed(0.5) gives "0.500000".
std::string Fixed(double v, int digits = 6) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

}  // namespace

std::string LoadPluginFolder(const std::string& folder) {
  auto& c = Classifier();
  auto& s = State().settings;
  // Set before any load, so the folder is recorded even when an error text is returned.
  State().pluginFolder = folder;
  try {
    // A database file that is absent is skipped, and that database keeps whatever it held before.
    if (platform::FileExists(folder + kSpamDbFile)) c.spamTokenDb.LoadFromFile(folder + kSpamDbFile);
    if (platform::FileExists(folder + kCleanDbFile)) c.cleanTokenDb.LoadFromFile(folder + kCleanDbFile);
  } catch (const std::exception& e) {
    return std::string("cannot load a token database: ") + e.what();
  }
  const auto ini = platform::Profile::Load(folder + kSettingsFile);
  // The defaults are strings fed through the same conversions as stored values. A bad value stops
  // at its key, and keys assigned before it keep their new values.
  try {
    s.spamMailCount = ToInt32(ini.Get("Set", "SpamMailCount", "0"));
    s.whiteMailCount = ToInt32(ini.Get("Set", "WhiteMailCount", "0"));
    s.bayes.tokenMaxNum = ToInt32(ini.Get("Bayes", "TokenMaxNum", "300"));
    s.bayes.tokenJudgeNum = ToInt32(ini.Get("Bayes", "TokenJudgeNum", "5"));
    s.bayes.judge = ToFloat(ini.Get("Bayes", "Judge", "0.9"));
    s.bayes.noneToken = ToFloat(ini.Get("Bayes", "NoneToken", "0.4"));
    s.bayes.cutOff = ToInt32(ini.Get("Bayes", "CutOff", "15"));
    s.bayes.mode = ini.Get("Bayes", "Mode", "PG");
    s.bayes.noJpMail = ini.Get("Bayes", "NoJPMail", "False");
  } catch (const std::exception& e) {
    return std::string("bad value in Sparrel.ini: ") + e.what();
  }
  return {};
}

bool HasTrainingData() {
  const auto& c = Classifier();
  const auto& s = State().settings;
  // One side with both a positive mail count and a non-empty database is enough.
  return (s.spamMailCount > 0 && c.spamTokenDb.GetCount() > 0) || (s.whiteMailCount > 0 && c.cleanTokenDb.GetCount() > 0);
}

std::string TokensReport(const std::string& source) {
  const std::string analysed = AnalyseMessageText(source);
  const bool japanese = Classifier().japaneseMailFlag;
  std::string out = "== analysed text" + std::string(japanese ? " (Japanese)" : "") + " ==\n" + Lf(analysed);
  // Fills mailTokenList from the source; unlike ScoreReport, its result code is not checked here.
  RegisterTokens(false, source, false, false);
  const auto& tokens = Classifier().mailTokenList;
  out += "== tokens (" + std::to_string(tokens.size()) + ") ==\n";
  for (const auto& t : tokens) out += t + "\n";
  return out;
}

std::string ScoreReport(const std::string& source, ScoreMode mode) {
  const auto& s = State().settings;
  const int r = RegisterTokens(false, source, false, false);
  std::string out;
  // Stops before any evidence is collected, so an excluded mail gets no score line.
  if (r == kJapaneseExcluded) return "Japanese mail excluded (NoJPMail=True): no score\n";
  const ScoringContext ctx = ScoringContext::FromClassifier();
  const auto evidence = CollectEvidence(Classifier().mailTokenList, mode, ctx);
  // Indexed by the enum's integer value, so the order must follow ScoreMode: PG, GR, GF.
  static const char* const kNames[] = {"PG", "GR", "GF"};
  out += std::string("mode ") + kNames[static_cast<int>(mode)] + ", SpamMailCount " + std::to_string(s.spamMailCount) +
         ", WhiteMailCount " + std::to_string(s.whiteMailCount) + ", spam db " +
         std::to_string(ctx.spam->GetCount()) + " entries, clean db " + std::to_string(ctx.clean->GetCount()) +
         " entries\n";
  out += "== tokens (" + std::to_string(evidence.size()) + "): spam clean spamRatio cleanRatio probability word ==\n";
  for (const auto& t : evidence) {
    char line[160];
    std::snprintf(line, sizeof line, "%6d %6d %10.6f %10.6f %11.6f ", t.spamCount, t.cleanCount, t.spamRatio,
                  t.cleanRatio, t.probability);
    // The word is appended after the fixed-width columns, so the 160-byte buffer never cuts it.
    out += line + t.word + "\n";
  }
  float score = 0;
  if (evidence.empty()) {
    out += "== no token: score 0 ==\n";
  } else if (mode == ScoreMode::PG) {
    const auto g = CombineGraham(evidence, ctx.cutOff, ctx.noneToken);
    out += "== combined (CutOff " + std::to_string(ctx.cutOff) + ") ==\n";
    for (const auto& c : g.combined) out += Fixed(c.probability) + " " + c.word + "\n";
    out += "prod " + FloatText(g.prod) + "\ninv " + FloatText(g.inv) + "\n";
    score = g.score;
  } else {
    // GR and GF share the Robinson combination, and the flag is true only for GF.
    const auto g = CombineRobinson(evidence, mode == ScoreMode::GF);
    out += "== combined ==\nx " + FloatText(g.x) + "\nP' " + FloatText(g.pPrime) + "\nQ' " + FloatText(g.qPrime) +
           "\nS " + FloatText(g.s) + "\n";
    score = g.score;
  }
  out += "score " + FloatText(score) + " (Judge " + FloatText(s.bayes.judge) + "): " +
         (static_cast<double>(score) >= s.bayes.judge ? "spam" : "not spam") + "\n";
  return out;
}

}  // namespace sparrel::offline
