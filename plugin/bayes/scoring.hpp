// Scoring: one per-token evidence step and a choice of
// combination (PG: Paul Graham, GR: Gary Robinson, GF: Robinson-Fisher).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/token_db.hpp"

namespace sparrel {

enum class ScoreMode { PG, GR, GF };
// "PG", "GR", "GF" exactly; nothing for any other text.
std::optional<ScoreMode> ParseScoreMode(const std::string& mode);

// count / mails rounded to a 32-bit float, then the smaller of that and cap.
// Defined where the formula is not: with mails <= 0 (otherwise undefined) the ratio is
// cap for count > 0 (the limit of count/mails as mails -> 0+) and 0 for count 0.
float CappedRatio(long long count, long long mails, float cap = 1.0f);

// What scoring reads: both databases, both counters and the Bayes settings.
struct ScoringContext {
  const TD2WordList* spam = nullptr;
  const TD2WordList* clean = nullptr;
  long long spamMails = 0, whiteMails = 0;
  float noneToken = 0.4f;
  int tokenJudgeNum = 5;
  int cutOff = 15;
  static ScoringContext FromClassifier();  // Classifier() and State().settings
};

// The per-token work record (TToken) of one run.
struct TokenEvidence {
  std::string word;
  int spamCount = 0, cleanCount = 0;  // 0 when not found
  float spamRatio = 0, cleanRatio = 0;
  float probability = 0;
  int n = 0;  // spam count + clean count (GR, GF)
};

// The evidence step, the same for every method (only PG doubles the clean
// count and asks for TokenJudgeNum). Services the message queue once per token.
TokenEvidence EvidenceOf(const std::string& word, ScoreMode mode, const ScoringContext& ctx);
std::vector<TokenEvidence> CollectEvidence(const std::vector<std::string>& tokens, ScoreMode mode,
                                           const ScoringContext& ctx);

struct GrahamCombination {
  std::vector<SignificantToken> combined;  // CutOff entries
  long double prod = 1, inv = 1;
  float score = 0;
};
// PG combination of CutOff (clamped to 1..20) probabilities.
GrahamCombination CombineGraham(const std::vector<TokenEvidence>& tokens, int cutOff, float noneToken);

struct RobinsonCombination {
  long double x = 0;        // mean probability
  std::vector<float> f;     // per-token combined values
  long double P = 1, Q = 1;
  long double pPrime = 0, qPrime = 0, s = 0;
  float score = 0;
};
RobinsonCombination CombineRobinson(const std::vector<TokenEvidence>& tokens, bool fisher);

// The operations: read MailTokenList, both databases and the
// counters, write the log lines (and SignificantTokens for PG).
float ScoreGraham();
float ScoreRobinson(bool fisher);
// By Mode; 0 (no score) for an unknown Mode text.
float ScoreCurrentTokens();

// The platform's general floating-point text (15 significant digits).
std::string FloatText(long double v);

}  // namespace sparrel
