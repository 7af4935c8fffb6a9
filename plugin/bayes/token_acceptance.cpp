// Token acceptance: edge stripping, the length, number and stop-word rules,
// and the token limit.
#include "plugin/bayes/tokenizer.hpp"

#include <array>

#include "platform/message_pump.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {
namespace {

// Tokens longer than this many bytes, measured after trimming and edge stripping, are refused by
// AcceptedView.
constexpr std::size_t kMaxTokenBytes = 19;
// Candidates are cut to this many bytes before stripping, so edge characters beyond the cut are
// never seen and a long candidate is judged only by its first 255 bytes.
constexpr std::size_t kCandidateCut = 255;

// A table built at compile time: asked for every byte at a token's ends.
constexpr std::array<bool, 256> kEdgeCharacters = [] {
  std::array<bool, 256> b{};
  for (const char ch : std::string_view("!\"'`#$%&()=-~^|;:+*<>?[]{}@,._/ ")) b[static_cast<unsigned char>(ch)] = true;
  return b;
}();

bool IsEdgeCharacter(unsigned char c) { return kEdgeCharacters[c]; }

// Leading edge characters are skipped byte by byte; trailing ones are dropped only as whole
// single-byte characters. For example, "..abc!?" gives b = 2 and lastSafe just after 'c', so the
// result is "abc".
std::string_view StripEdgesView(std::string_view token) {
  std::size_t b = 0;
  while (b < token.size() && IsEdgeCharacter(static_cast<unsigned char>(token[b]))) ++b;
  // Trailing edge characters: only whole single-byte characters, so the
  // character starts of the rest are needed.
  std::size_t lastSafe = b;  // end of the last character that is not an edge character
  for (std::size_t i = b; i < token.size();) {
    const std::size_t n = CharLength(token, i);
    // A two-byte character always counts as kept, even when its second byte is in the edge table.
    if (n == 2 || !IsEdgeCharacter(static_cast<unsigned char>(token[i]))) lastSafe = i + n;
    i += n;
  }
  return TrimView(token.substr(b, lastSafe - b));
}

}  // namespace


std::string StripTokenEdges(std::string_view token) { return std::string(StripEdgesView(token)); }

// Accepts optional leading spaces and a sign, then a hex prefix ($, x or 0x) or decimal digits,
// with no trailing characters. Decimal values must fit a signed 32-bit range and hex values an
// unsigned one, so "-2147483648" passes and "2147483648" fails. A prefix with no digits after it,
// such as "0x", gives false.
bool IsIntegerLiteral(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  unsigned base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i < t.size() && (t[i] == 'x' || t[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return false;
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : negative ? 2147483648ull : 2147483647ull;
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    v = v * base + d;
    // The value is checked after every digit, so it stays far below 64-bit overflow.
    if (v > limit) return false;
  }
  return true;
}

namespace {
// AcceptToken without the copy: the token as a view into the candidate.
std::optional<std::string_view> AcceptedView(std::string_view candidate, const StopWordList* stopWords) {
  // The order is trim, cut, strip, trim, then the length, stop-word, integer and "*****" refusals;
  // a stop word longer than 19 bytes is therefore never looked up.
  std::string_view t = TrimView(candidate);
  if (t.size() > kCandidateCut) t = t.substr(0, kCandidateCut);
  t = TrimView(StripEdgesView(t));
  if (t.empty()) return std::nullopt;
  if (t.size() > kMaxTokenBytes) return std::nullopt;
  if (stopWords && stopWords->Contains(t)) return std::nullopt;
  if (IsIntegerLiteral(t)) return std::nullopt;
  if (t == "*****") return std::nullopt;
  return t;
}
}  // namespace

std::optional<std::string> AcceptToken(std::string_view candidate, const StopWordList* stopWords) {
  const auto t = AcceptedView(candidate, stopWords);
  if (!t) return std::nullopt;
  return std::string(*t);
}

// Short candidates are measured before trimming and stripping, so a 3-byte candidate may still be
// emptied later.
void RemoveShortCandidates(std::vector<std::string>& candidates) {
  std::erase_if(candidates, [](const std::string& c) { return c.size() < 3; });
}

void RemoveShortCandidates(std::vector<std::string_view>& candidates) {
  std::erase_if(candidates, [](std::string_view c) { return c.size() < 3; });
}

namespace {
template <typename Line>
void AcceptEach(const std::vector<Line>& candidates, const StopWordList* stopWords, int tokenMaxNum,
                const AcceptedTokenFn& fn) {
  // Because counter starts at 1, at most tokenMaxNum - 1 tokens are passed on: a limit of 3 yields
  // two, and 0 or 1 yields none. A negative limit means no limit.
  int counter = 1;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (tokenMaxNum >= 0 && counter >= tokenMaxNum) break;
    // Messages are pumped between candidates but not before the first.
    if (i > 0) platform::PumpMessages();
    const auto token = AcceptedView(candidates[i], stopWords);
    if (!token) continue;
    // The index is the candidate's position, so refused candidates leave gaps in the indices fn
    // sees.
    fn(i, *token);
    ++counter;
  }
}
}  // namespace

void ForEachAcceptedToken(const std::vector<std::string>& candidates, const StopWordList* stopWords,
                          int tokenMaxNum, const AcceptedTokenFn& fn) {
  AcceptEach(candidates, stopWords, tokenMaxNum, fn);
}

void ForEachAcceptedToken(const std::vector<std::string_view>& candidates, const StopWordList* stopWords,
                          int tokenMaxNum, const AcceptedTokenFn& fn) {
  AcceptEach(candidates, stopWords, tokenMaxNum, fn);
}

std::vector<std::string> TokensOfMessage(const std::string& source) {
  std::vector<std::string> tokens;
  const std::string analysed = AnalyseMessageText(source);
  // These two analysis results give an empty token list.
  if (analysed == "JP" || analysed == "NO") return tokens;
  const std::string split = SplitIntoTokens(analysed, Classifier().japaneseMailFlag);
  std::vector<std::string_view> candidates = CandidateViews(split);
  RemoveShortCandidates(candidates);
  ForEachAcceptedToken(candidates, &Classifier().stopWords, State().settings.bayes.tokenMaxNum,
                       [&](std::size_t, std::string_view t) { tokens.emplace_back(t); });
  return tokens;
}

}  // namespace sparrel
