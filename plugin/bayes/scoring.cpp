#include "plugin/bayes/scoring.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/message_pump.hpp"
#include "plugin/bayes/incomplete_beta.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"

namespace sparrel {

std::optional<ScoreMode> ParseScoreMode(const std::string& mode) {
  if (mode == "PG") return ScoreMode::PG;
  if (mode == "GR") return ScoreMode::GR;
  if (mode == "GF") return ScoreMode::GF;
  return std::nullopt;
}

std::string FloatText(long double v) {
  // Like Delphi's FloatToStr: 15 significant digits without trailing zeros;
  // fixed notation from 0.00001 up to 15 digits before the point, else
  // scientific with "E" and a bare exponent. The choice is made on the
  // rounded digits, as the platform makes it.
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14Le", v);  // [-]d.ddddddddddddddde[+-]x
  const std::string s(buf);
  const auto e = s.find('e');
  const int exp = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (s[i] >= '0' && s[i] <= '9') digits += s[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  if (exp < -5 || exp >= 15) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + "E" + std::to_string(exp);
  }
  if (exp < 0) return out + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
  const std::size_t whole = static_cast<std::size_t>(exp) + 1;
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

float CappedRatio(long long count, long long mails, float cap) {
  if (mails <= 0) return count > 0 ? cap : 0.0f;  // otherwise undefined; see the header
  const float r = static_cast<float>(static_cast<long double>(count) / static_cast<long double>(mails));
  return std::min(r, cap);
}

ScoringContext ScoringContext::FromClassifier() {
  const auto& s = State().settings;
  ScoringContext c;
  c.spam = &Classifier().spamTokenDb;
  c.clean = &Classifier().cleanTokenDb;
  c.spamMails = s.spamMailCount;
  c.whiteMails = s.whiteMailCount;
  c.noneToken = static_cast<float>(s.bayes.noneToken);
  c.tokenJudgeNum = s.bayes.tokenJudgeNum;
  c.cutOff = s.bayes.cutOff;
  return c;
}

// Token evidence:
//   spam ratio  A = min(1, s / SpamMailCount)                    (0 when not found)
//   clean ratio B = min(1, k*c / WhiteMailCount), k = 2 for PG, 1 for GR/GF
//   p = A / (A + B) when A + B > 0 (and, for PG, 2c + s >= TokenJudgeNum),
//   else NoneToken. All values 32-bit floats; the quotient is formed in
//   extended precision and rounded once, as the original did.
namespace {
TokenEvidence Evidence(const std::string& word, std::uint64_t hash, ScoreMode mode, const ScoringContext& ctx) {
  TokenEvidence t;
  t.word = word;
  int i = 0;
  const bool inSpam = ctx.spam && ctx.spam->Find(word, hash, i);
  if (inSpam) t.spamCount = ctx.spam->Data()[i].count;
  const bool inClean = ctx.clean && ctx.clean->Find(word, hash, i);
  if (inClean) t.cleanCount = ctx.clean->Data()[i].count;
  const int cleanFactor = mode == ScoreMode::PG ? 2 : 1;
  t.spamRatio = inSpam ? CappedRatio(t.spamCount, ctx.spamMails) : 0.0f;
  t.cleanRatio = inClean ? CappedRatio(static_cast<long long>(cleanFactor) * t.cleanCount, ctx.whiteMails) : 0.0f;
  t.n = t.spamCount + t.cleanCount;
  t.probability = ctx.noneToken;
  const long double sum = static_cast<long double>(t.spamRatio) + t.cleanRatio;
  const bool enough = mode != ScoreMode::PG || 2 * t.cleanCount + t.spamCount >= ctx.tokenJudgeNum;
  if (enough && sum > 0) t.probability = static_cast<float>(t.spamRatio / sum);
  return t;
}
}  // namespace

TokenEvidence EvidenceOf(const std::string& word, ScoreMode mode, const ScoringContext& ctx) {
  return Evidence(word, TD2WordList::Hash(word), mode, ctx);
}

std::vector<TokenEvidence> CollectEvidence(const std::vector<std::string>& tokens, ScoreMode mode,
                                           const ScoringContext& ctx) {
  // The lookups are cache misses in large databases: every token is hashed
  // first, then each token's slots are fetched a few tokens ahead and the
  // entries they name a little later, so that the misses overlap.
  constexpr std::size_t kSlotsAhead = 8, kEntriesAhead = 4;
  const std::size_t n = tokens.size();
  std::vector<std::uint64_t> hashes(n);
  for (std::size_t i = 0; i < n; ++i) hashes[i] = TD2WordList::Hash(tokens[i]);
  auto ahead = [&](std::size_t i, void (TD2WordList::*fetch)(std::uint64_t) const) {
    if (i >= n) return;
    if (ctx.spam) (ctx.spam->*fetch)(hashes[i]);
    if (ctx.clean) (ctx.clean->*fetch)(hashes[i]);
  };
  for (std::size_t i = 0; i < kSlotsAhead; ++i) ahead(i, &TD2WordList::PrefetchSlot);
  for (std::size_t i = 0; i < kEntriesAhead; ++i) ahead(i, &TD2WordList::PrefetchEntry);
  std::vector<TokenEvidence> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    ahead(i + kSlotsAhead, &TD2WordList::PrefetchSlot);
    ahead(i + kEntriesAhead, &TD2WordList::PrefetchEntry);
    out.push_back(Evidence(tokens[i], hashes[i], mode, ctx));
    platform::PumpMessages();
  }
  return out;
}

// PG combination (Graham): of the CutOff probabilities p_i farthest from 0.5,
//   score = prod p_i / (prod p_i + prod (1 - p_i)),
// products in extended precision (80-bit long double here, as Delphi's
// Extended), score rounded to a 32-bit float; an exact 0 becomes 0.01.
// Selection: a descending and an ascending stable order (the order the
// described bubble sort gives: equal probabilities keep their mail order),
// then two cursors; the low side wins only when strictly farther from 0.5.
// Defined where the formula is not: prod + inv = 0 happens only when a probability 1
// and a probability 0 are both combined (0/0); the score is then recomputed
// with every combined probability clamped to [0.01, 0.99], Graham's own bounds.
GrahamCombination CombineGraham(const std::vector<TokenEvidence>& tokens, int cutOff, float noneToken) {
  GrahamCombination g;
  const std::size_t k = static_cast<std::size_t>(std::clamp(cutOff, 1, static_cast<int>(kSignificantTokens)));
  const std::size_t n = tokens.size();
  if (n >= k) {
    // At most k entries of each sequence are ever taken, so only the first k
    // of each stable order are needed: a partial sort with the mail order as
    // the tie-break gives exactly those.
    std::vector<std::size_t> high(n), low(n);
    for (std::size_t i = 0; i < n; ++i) high[i] = low[i] = i;
    std::partial_sort(high.begin(), high.begin() + static_cast<std::ptrdiff_t>(k), high.end(),
                      [&](std::size_t a, std::size_t b) {
                        const float pa = tokens[a].probability, pb = tokens[b].probability;
                        return pa > pb || (pa == pb && a < b);
                      });
    std::partial_sort(low.begin(), low.begin() + static_cast<std::ptrdiff_t>(k), low.end(),
                      [&](std::size_t a, std::size_t b) {
                        const float pa = tokens[a].probability, pb = tokens[b].probability;
                        return pa < pb || (pa == pb && a < b);
                      });
    std::size_t h = 0, l = 0;
    for (std::size_t e = 0; e < k; ++e) {
      const float ph = tokens[high[h]].probability, pl = tokens[low[l]].probability;
      // Distances in extended precision, as the original compared them.
      if ((static_cast<long double>(ph) - 0.5L) < (0.5L - static_cast<long double>(pl))) {
        g.combined.push_back({pl, tokens[low[l]].word});
        ++l;
      } else {
        g.combined.push_back({ph, tokens[high[h]].word});
        ++h;
      }
    }
  } else {
    for (std::size_t e = 0; e < k; ++e) {
      if (e < n)
        g.combined.push_back({tokens[e].probability > 0 ? tokens[e].probability : noneToken, tokens[e].word});
      else
        g.combined.push_back({noneToken, std::string()});
    }
  }
  auto combine = [&](float lo, float hi) {
    g.prod = 1;
    g.inv = 1;
    for (const auto& c : g.combined) {
      const long double p = std::clamp(c.probability, lo, hi);
      g.prod *= p;
      g.inv *= 1.0L - p;
    }
  };
  combine(-INFINITY, INFINITY);
  long double score;
  if (g.prod + g.inv != 0) {
    score = g.prod / (g.prod + g.inv);
  } else {
    const long double prod = g.prod, inv = g.inv;
    combine(0.01f, 0.99f);
    score = g.prod / (g.prod + g.inv);
    g.prod = prod;
    g.inv = inv;
  }
  g.score = static_cast<float>(score);
  if (!std::isfinite(g.score)) g.score = 0.5f;
  if (g.score == 0.0f) g.score = 0.01f;
  return g;
}

// GR / GF combination (Robinson), strength s0 = 0.001 (32-bit float):
//   x  = mean of p_i;  f_i = (s0 x + n_i p_i) / (s0 + n_i)   (f = x when n = 0)
//   P  = prod (1 - f_i);  Q = prod f_i   (extended precision)
//   GR: P' = 1 - P^(1/N), Q' = 1 - Q^(1/N), S = (P' - Q')/(P' + Q'), score = (S + 1)/2
//   GF: G = P^(1/N), H = Q^(1/N), P' = 1 - T(2N, -2 ln G), Q' = 1 - T(2N, -2 ln H),
//       score = (1 + P' - Q')/2, T the two-tailed Student probability.
// Defined where the formula is not: P' + Q' = 0 (GR) gives 0.5; a geometric mean of 0
// (GF; the product underflowed or an f of 0/1) is taken at its limit,
// -2 ln 0 = +inf, where T is 0. Any other non-finite result gives 0.5.
RobinsonCombination CombineRobinson(const std::vector<TokenEvidence>& tokens, bool fisher) {
  RobinsonCombination r;
  const std::size_t n = tokens.size();
  if (n == 0) return r;
  long double sum = 0;
  for (const auto& t : tokens) sum += t.probability;
  r.x = sum / static_cast<long double>(n);
  const float s0 = 0.001f;
  r.f.reserve(n);
  for (const auto& t : tokens) {
    const float f = static_cast<float>((s0 * r.x + static_cast<long double>(t.n) * t.probability) /
                                       (static_cast<long double>(s0) + t.n));
    r.f.push_back(f);
    r.P *= 1.0L - f;
    r.Q *= f;
  }
  const long double invN = 1.0L / static_cast<long double>(n);
  long double score;
  if (!fisher) {
    r.pPrime = 1.0L - std::pow(r.P, invN);
    r.qPrime = 1.0L - std::pow(r.Q, invN);
    if (r.pPrime + r.qPrime == 0) {
      r.s = 0;
      score = 0.5L;
    } else {
      r.s = (r.pPrime - r.qPrime) / (r.pPrime + r.qPrime);
      score = (r.s + 1.0L) / 2.0L;
    }
  } else {
    const int dof = static_cast<int>(std::min<std::size_t>(2 * n, 0x7FFFFFFF));
    auto tail = [&](long double mean) {
      if (mean <= 0) return 0.0;  // -2 ln 0 = +inf
      return StudentTailProbability(dof, static_cast<double>(-2.0L * std::log(mean)));
    };
    r.pPrime = 1.0L - tail(std::pow(r.P, invN));
    r.qPrime = 1.0L - tail(std::pow(r.Q, invN));
    r.s = (1.0L + r.pPrime - r.qPrime) / 2.0L;
    score = r.s;
  }
  r.score = static_cast<float>(score);
  if (!std::isfinite(r.score)) r.score = 0.5f;
  return r;
}

float ScoreGraham() {
  const auto& tokens = Classifier().mailTokenList;
  Log(" [SpamJudgeTest]Start!");
  if (tokens.empty()) return 0.0f;
  Log(" [SpamJudgeTest]Count " + std::to_string(tokens.size() + 1));
  const ScoringContext ctx = ScoringContext::FromClassifier();
  const auto evidence = CollectEvidence(tokens, ScoreMode::PG, ctx);
  auto& significant = Classifier().significantTokens;
  significant.fill(SignificantToken{});
  Log(" [SpamJudgeTest]Sort");
  const GrahamCombination g = CombineGraham(evidence, ctx.cutOff, ctx.noneToken);
  for (std::size_t e = 0; e < g.combined.size() && e < significant.size(); ++e) significant[e] = g.combined[e];
  if (State().settings.verboseTrace) {
    for (std::size_t i = 0; i < evidence.size(); ++i)
      Trace(" [SpamJudgeTest]i: " + std::to_string(i) + " p: " + FloatText(evidence[i].probability) +
            " w: " + evidence[i].word);
    for (const auto& c : g.combined) Trace(" [SpamJudgeTest]psort: " + FloatText(c.probability) + " w: " + c.word);
    Trace(" [SpamJudgeTest]a: " + FloatText(g.prod));
    Trace(" [SpamJudgeTest]b: " + FloatText(g.inv));
  }
  if (State().settings.LoggingOn()) Log(" [SpamJudgeTest]Judgement: " + FloatText(g.score));
  Log(" [SpamJudgeTest]End.");
  return g.score;
}

float ScoreRobinson(bool fisher) {
  const auto& tokens = Classifier().mailTokenList;
  if (tokens.empty()) return 0.0f;
  Log(" [SpamJudgeTest(GR)]Count " + std::to_string(tokens.size() + 1));
  const ScoringContext ctx = ScoringContext::FromClassifier();
  const ScoreMode mode = fisher ? ScoreMode::GF : ScoreMode::GR;
  const auto evidence = CollectEvidence(tokens, mode, ctx);
  const bool verbose = State().settings.verboseTrace;
  if (verbose)
    for (std::size_t i = 0; i < evidence.size(); ++i) {
      const auto& t = evidence[i];
      Trace(" [SpamJudgeTest(GR)] i: " + std::to_string(i) + " w: " + t.word + " n: " + std::to_string(t.n) +
            " A: " + FloatText(t.spamRatio) + " B: " + FloatText(t.cleanRatio) + " C: " + FloatText(t.probability));
    }
  Log(" [SpamJudgeTest(GR)]TokenCut OK");
  const RobinsonCombination r = CombineRobinson(evidence, fisher);
  if (verbose) {
    Trace(" [SpamJudgeTest(GR)] x: " + FloatText(r.x));
    for (float f : r.f) Trace(" [SpamJudgeTest(GR)] fw: " + FloatText(f));
  }
  Log(fisher ? " [SpamJudgeTest(GR)]Gary Robinson-Fisher" : " [SpamJudgeTest(GR)]Gary Robinson");
  if (verbose) {
    Trace(" [SpamJudgeTest(GR)] P: " + FloatText(r.pPrime));
    Trace(" [SpamJudgeTest(GR)] Q: " + FloatText(r.qPrime));
    Trace(" [SpamJudgeTest(GR)] S: " + FloatText(r.s));
    Trace(" [SpamJudgeTest(GR)] S2: " + FloatText(r.score));
  }
  if (State().settings.LoggingOn()) Log(" [SpamJudgeTest(GR)]Judgement: " + FloatText(r.score));
  Log(" [SpamJudgeTest(GR)]End.");
  return r.score;
}

float ScoreCurrentTokens() {
  const std::string& mode = State().settings.bayes.mode;
  if (mode == "PG") return ScoreGraham();
  if (mode == "GR") return ScoreRobinson(false);
  if (mode == "GF") return ScoreRobinson(true);
  return 0.0f;
}

}  // namespace sparrel
