/*
 * Judges the current mail interactively. It tokenises the mail's source, scores the tokens, and
 * shows the score with a spam or clean verdict, updating the host's status line at each step.
 */
#include "plugin/bayes/bayes_check.hpp"

#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/bayes/scoring.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {
void Status(std::string_view text) { Api().SetMessageText(std::string(text)); }
}  // namespace

int BayesCheck(const std::string& prefixIn) {
  Status(msg::kBayesCheckAnalysing);
  // Returns 1 before any analysis while downloadButtonEnabled is false; the analysing status has
  // already been shown.
  if (!State().downloadButtonEnabled) return 1;
  std::string prefix = prefixIn;
  if (!prefix.empty()) prefix += "\r\n\r\n";
  const std::string source = Api().Source(Api().CurrentMail()).value_or("");
  if (RegisterTokens(false, source, false, false) == kJapaneseExcluded) {
    Status(msg::kBayesCheckAnalysed);
    ShowBayesMessage(std::string(msg::kJapaneseMailExcluded));
    return 0;
  }
  const float score = ScoreCurrentTokens();
  const std::string value = prefix + std::string(msg::kBayesCheckValue) + FloatText(score) + "\r\n\r\n";
  // A score equal to the judge threshold counts as spam, e.g. judge 0.5 and a score of 0.5.
  if (static_cast<double>(score) >= State().settings.bayes.judge) {
    Status(msg::kBayesCheckSpamStatus);
    BayesMessageBeep();
    ShowBayesMessage(value + std::string(msg::kBayesCheckSpamText));
  } else {
    Status(msg::kBayesCheckCleanStatus);
    ShowBayesMessage(value + std::string(msg::kBayesCheckCleanText));
  }
  return 0;
}

int CmdBayesCheck(int /*mode*/) { return BayesCheck(std::string()); }

}  // namespace sparrel
