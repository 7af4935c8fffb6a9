// The hidden Combz mode ([Set] "CombzFlag" = "Velko"): mail sent to the
// Combz checking address is scored and reported to the Combz service with
// its most significant words, then moved to the "scheck" folder (or, when
// the report failed, forwarded to the error address); mail from the Combz
// white and black addresses trains the classifier on retrieval.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/settings.hpp"
#include "plugin/filter/filter_answer.hpp"
#include "plugin/filter/header_analysis.hpp"

namespace sparrel {

class PluginHttpClient;

// Where reports go on the Combz service's web host.
inline constexpr const char* kCombzReportPath = "/scheck/result.php";

// Posts a form-encoded body to a path of the Combz service's web host;
// answers the reply body, or a text beginning with "NG" when the post failed.
using CombzPost = std::function<std::string(const std::string& path, const std::string& formBody)>;

// The post through the plug-in's HTTP client to `host` (a host name with an
// optional ":port", the build's Combz host or its [Debug] "CombzHost"
// replacement): the reply body, or "NG" and the failure.
std::string PostCombzForm(PluginHttpClient& http, std::string_view host, const std::string& path,
                          const std::string& formBody);

// The report form: "result=" score, "uid=" identifier and "word1=" to
// "word10=" with the words of the first ten significant tokens, joined with
// "&"; every value is form-encoded, so a hostile identifier cannot add fields.
std::string CombzReportForm(std::string_view score, std::string_view uid,
                            const std::array<SignificantToken, kSignificantTokens>& tokens);
// The service took the report: its reply holds "success" in any case.
bool CombzReportSucceeded(std::string_view reply);

// In the Combz mode, a message from the checking address ([Combz] "scheck")
// that carries a Combz identifier is reported instead of judged.
bool IsCombzCheckMail(const FilterHeaderScan& scan, const Settings& settings);

// The filter's Combz step for a message from the checking address with a
// Combz identifier: scores it, posts the report and answers the spam lines
// (sets PendingMove, and CombzReportError when the post failed). A Japanese
// mail that is excluded from analysis gets no action.
FilterAnswer ReportToCombz(const std::string& message, std::string_view combzId, const CombzPost& post);

// Retrieval: a message from the Combz white (or black) address is learned as
// clean mail (or spam) and the database and counters are saved. Does nothing
// outside the Combz mode.
void LearnCombzMail(const std::string& message);

}  // namespace sparrel
