// The tokenizer: a mail source becomes an analysed text
// (AnalyseMessageText), the analysed text becomes candidate lines
// (SplitIntoTokens), candidates become tokens (the acceptance rules).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/bayes/stop_words.hpp"

namespace sparrel {

// Results of the header scan (step 2), exposed for tests and the tool.
struct MailHeaderScan {
  bool hasSubject = false;
  std::string subject, from, contentType, transferEncoding, mailer, agent, boundary;
  bool hasAgent = false;
  std::size_t headerEnd = 0;  // index of the line that ends the header (0 when none)
};
MailHeaderScan ScanMailHeader(const std::vector<std::string>& lines);

// Returns the analysed text (lines joined with CR LF), "JP" or "NO"; sets or
// clears Classifier().japaneseMailFlag. Decoding goes through the host's
// converters (sparrel::Api()) and scratch files in State().hostTempFolder.
std::string AnalyseMessageText(const std::string& source);

// The separator table (123 entries, CP932) in table order.
const std::vector<std::string>& TokenSeparatorTable();
inline constexpr std::size_t kOrdinarySeparators = 18;

// Joins the analysed text and cuts it at the separators; one candidate per line.
std::string SplitIntoTokens(std::string_view text, bool japanese);
// Loads a candidate text into lines (CR LF, lone LF or lone CR end a line).
std::vector<std::string> CandidateLines(std::string_view candidates);
// The same lines as views into `candidates` (which must outlive them).
std::vector<std::string_view> CandidateViews(std::string_view candidates);

// Removes EdgeCharacters from both ends (never half a double-byte
// character), then blanks and control characters.
std::string StripTokenEdges(std::string_view token);
// An integer literal by the acceptance rules (decimal or $/x/0x hex, 32 bits).
bool IsIntegerLiteral(std::string_view token);

// Acceptance rules 2 to 6 for one candidate: the token, or nothing when it
// is rejected. An empty result (a candidate of edge characters only) is
// rejected as well (the store never finds an empty word). stopWords may be
// null (unlearning skips the stop-word test).
std::optional<std::string> AcceptToken(std::string_view candidate, const StopWordList* stopWords);

// Rule 1: candidates shorter than 3 bytes go.
void RemoveShortCandidates(std::vector<std::string>& candidates);
void RemoveShortCandidates(std::vector<std::string_view>& candidates);

// Rules 2 to 7 over the remaining candidates in order, servicing the message
// queue between candidates. tokenMaxNum < 0 means no limit (unlearning);
// otherwise at most tokenMaxNum - 1 tokens are accepted. fn gets the
// candidate's line index and the token (a view into the candidate).
using AcceptedTokenFn = std::function<void(std::size_t, std::string_view)>;
void ForEachAcceptedToken(const std::vector<std::string>& candidates, const StopWordList* stopWords,
                          int tokenMaxNum, const AcceptedTokenFn& fn);
void ForEachAcceptedToken(const std::vector<std::string_view>& candidates, const StopWordList* stopWords,
                          int tokenMaxNum, const AcceptedTokenFn& fn);

// The whole chain for one mail (analyse, split in the mode the analysis
// chose, accept with stop words and TokenMaxNum): what RegisterTokens puts
// into MailTokenList. Empty for "JP" and "NO".
std::vector<std::string> TokensOfMessage(const std::string& source);

}  // namespace sparrel
