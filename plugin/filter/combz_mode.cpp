/*
 * Reports Combz check mail and learns from the Combz white and black addresses. ReportToCombz
 * registers the message's tokens, scores it, and builds the report form from the score, the
 * identifier and the first significant tokens held by Classifier(). It sends the form through the
 * injected CombzPost, which PostCombzForm backs with HTTP. It then records the outcome in
 * State().retrieval and State().flags and marks the message with result header lines.
 * LearnCombzMail instead registers a retrieved message as clean mail or spam and saves the
 * databases and counts.
 */
#include "plugin/filter/combz_mode.hpp"

#include "plugin/bayes/learning.hpp"
#include "plugin/bayes/scoring.hpp"
#include "plugin/core/form_encoding.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {

namespace {
// Only the first ten entries of the significant-token array are sent, so kSignificantTokens must
// be at least ten for the indexing in CombzReportForm to stay in range.
constexpr std::size_t kReportedWords = 10;

// An empty address is no address: it would match every sender.
bool FromContains(std::string_view fromLine, std::string_view address) {
  return !address.empty() && ContainsText(fromLine, address);
}
}  // namespace

std::string CombzReportForm(std::string_view score, std::string_view uid,
                            const std::array<SignificantToken, kSignificantTokens>& tokens) {
  // For score "0.99" and identifier "42" the form starts "result=0.99&uid=42" and goes on with
  // "&word1=" through "&word10=", one per token, even when a token's word is empty.
  std::string form = "result=" + FormEncode(score) + "&uid=" + FormEncode(uid);
  for (std::size_t k = 0; k < kReportedWords; ++k)
    form += "&word" + std::to_string(k + 1) + "=" + FormEncode(tokens[k].word);
  return form;
}

std::string PostCombzForm(PluginHttpClient& http, std::string_view host, const std::string& path,
                          const std::string& formBody) {
  try {
    // Proxy settings are applied before each post; an exception from them or from the post ends up
    // in the catch below.
    ApplyProxySettings();
    const auto response = http.PostForm("http://" + std::string(host) + path, formBody);
    // A reply that is not OK becomes the failure text, so the caller sees no "success" in it and
    // takes the error path.
    return response.Ok() ? response.body : FailureText(response);
  } catch (const std::exception& e) {
    // A proxy port that is no number: the report fails like any other.
    return std::string("NG") + e.what();
  }
}

bool IsCombzCheckMail(const FilterHeaderScan& scan, const Settings& settings) {
  // All three must hold: the mode is on, the From line holds a non-empty checking address, and the
  // scan found a Combz identifier.
  return settings.combzMode && FromContains(scan.fromLine, settings.combzCheck) && !scan.combzId.empty();
}

bool CombzReportSucceeded(std::string_view reply) { return ContainsText(ToLowerAscii(reply), "success"); }

FilterAnswer ReportToCombz(const std::string& message, std::string_view combzId, const CombzPost& post) {
  auto& state = State();
  Log(" [BFilter]Combz Mode");
  // When registration reports kJapaneseExcluded, nothing is scored, posted, logged as a result or
  // flagged.
  if (RegisterTokens(false, message, false, false) == kJapaneseExcluded) return FilterAnswer::None();
  const std::string score = FloatText(ScoreGraham());
  Log(" [BFilter]Judge " + score);
  Log(" [BFilter]CombzID:" + std::string(combzId));
  const std::string form = CombzReportForm(score, combzId, Classifier().significantTokens);
  Log(" [BFilter]Post:" + form);
  // Without a post function the reply is "NG", which takes the error path below.
  const std::string reply = post ? post(kCombzReportPath, form) : std::string("NG");
  Log(" [BFilter]Data:" + reply);
  const bool success = CombzReportSucceeded(reply);
  // Three lines joined with CR LF: the spam result, the score, and the report comment or
  // report-error comment.
  state.retrieval.resultHeaderText =
      result_header::Lines({result_header::kSpam, result_header::BayesResult(score),
                            success ? result_header::kCombzReport : result_header::kCombzReportError});
  if (success) {
    Log(" [BFilter]CombzMode Success");
  } else {
    state.retrieval.combzReportError = true;
    Log(" [BFilter]CombzMode Error!");
  }
  // The flag is set on either outcome; with kFilterCallAgain the mail client applies the header
  // and calls the filter again for the same message.
  state.flags.pendingMove = true;
  return FilterAnswer::Header(state.retrieval.resultHeaderText, kFilterCallAgain);
}

void LearnCombzMail(const std::string& message) {
  const auto& s = State().settings;
  if (!s.combzMode) return;
  const std::string from = FromLineOf(message);
  // The white address is tested first, so a From line holding both addresses is learned as clean
  // mail.
  const bool white = FromContains(from, s.combzWhite);
  if (!white && !FromContains(from, s.combzBlack)) return;
  // The third argument is true only for black-address mail.
  if (RegisterTokens(true, message, !white, false) == kJapaneseExcluded) return;
  if (white) {
    SaveCleanTokenDb();
  } else {
    SaveSpamTokenDb();
  }
  // The counts are saved after either database.
  SaveMailCounts();
  Log(white ? " [Rcv]Combz-white add" : " [Rcv]Combz-spam add");
}

}  // namespace sparrel
