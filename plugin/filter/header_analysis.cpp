#include "plugin/filter/header_analysis.hpp"

#include <algorithm>
#include <optional>

#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/sjis.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

enum Keyword : std::size_t {
  kReceived = 0,
  kCombzUid = 8,
  kAuthResults = 9,
  kCc = 10,
  kSubject = 11,
  kFrom = 12,
  kTo = 13,
  kBcc = 14,
};

bool LoggingOn() { return State().settings.LoggingOn(); }
bool Tracing() { return LoggingOn() && State().settings.verboseTrace; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool BeginsIndented(std::string_view line) { return !line.empty() && (line[0] == '\t' || line[0] == ' '); }

// The header lines of a message: every line up to the first one shorter than
// two characters (the blank separator line), as views into the text.
struct HeaderLines {
  std::vector<std::string_view> lines;
  bool endFound = false;  // false: the whole message was header
};

HeaderLines SplitHeader(std::string_view text) {
  HeaderLines h;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t e = start;
    while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
    const std::string_view line = text.substr(start, e - start);
    if (line.size() < 2) {
      h.endFound = true;
      break;
    }
    h.lines.push_back(line);
    if (e == text.size()) break;
    start = e + ((text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1);
  }
  return h;
}

// When the values taken are logged as they grow.
enum class ValueLog { Never, Traced, Always };

struct ScanOptions {
  bool spamFlagOption = false;
  bool combzMode = false;
  bool markerStops = true;   // the incoming filter's own-marker and spam-flag stops
  bool collectBcc = false;   // the send-time scan takes Bcc lines
  bool logCounts = true;     // " Header Count is", " Header End", " Analys Count is"
  ValueLog valueLog = ValueLog::Traced;
  std::string_view tag = " [BFilter]";
};

HeaderStop MarkerStop(std::string_view line, const ScanOptions& o) {
  if (!o.markerStops || o.combzMode) return HeaderStop::None;
  if (ContainsText(line, "X-Mailer-Plugin") && ContainsText(line, "Sparrel for Kestrix!2 Ver."))
    return HeaderStop::OwnMarker;
  if (o.spamFlagOption && ContainsText(line, "X-Spam-Flag") && ContainsText(line, "YES")) return HeaderStop::SpamFlag;
  return HeaderStop::None;
}

void TraceValue(const ScanOptions& o, std::string_view what, const std::string& value) {
  if (o.valueLog == ValueLog::Never || (o.valueLog == ValueLog::Traced && !Tracing())) return;
  Log(std::string(o.tag) + std::string(what) + value);
}

// The line at `i` with every directly following indented line appended.
std::string WithContinuations(const std::vector<std::string_view>& lines, std::size_t i, const ScanOptions& o,
                              std::string_view traceText) {
  std::string value(lines[i]);
  TraceValue(o, traceText, value);
  for (std::size_t k = i + 1; k < lines.size() && BeginsIndented(lines[k]); ++k) {
    value += lines[k];
    TraceValue(o, traceText, value);
  }
  return value;
}

void TakeKeywordLine(FilterHeaderScan& scan, const std::vector<std::string_view>& lines, std::size_t i,
                     std::size_t keyword, const ScanOptions& o) {
  const std::string_view line = lines[i];
  switch (keyword) {
    case kReceived:
      scan.candidateLines.emplace_back(line);
      for (std::size_t k = i + 1; k < lines.size() && k <= i + 2 && BeginsIndented(lines[k]); ++k)
        scan.candidateLines.emplace_back(lines[k]);
      break;
    case kCombzUid: {
      const std::size_t skip = MailHeaderKeywords[kCombzUid].size() + 1;
      scan.combzId = line.size() > skip ? std::string(line.substr(skip)) : std::string();
      if (o.valueLog == ValueLog::Traced) {
        TraceValue(o, "CombzID1 is ", std::string(line));
        TraceValue(o, "CombzID2 is ", scan.combzId);
      }
      break;
    }
    case kAuthResults:
      if (o.valueLog == ValueLog::Traced) TraceValue(o, "Authentication-Result is ", std::string(line));
      break;
    case kCc:
      scan.ccLine = WithContinuations(lines, i, o, "Cc is ");
      break;
    case kSubject:
      scan.subjectLine = std::string(line);
      if (i + 1 < lines.size() && StartsWith(lines[i + 1], " =?")) scan.subjectLine += lines[i + 1];
      break;
    case kFrom:
      scan.fromLine = WithContinuations(lines, i, o, "From is ");
      break;
    case kTo:
      scan.toLine = WithContinuations(lines, i, o, "To is ");
      break;
    case kBcc:
      if (o.collectBcc) scan.bccLine = WithContinuations(lines, i, o, "Bcc is ");
      break;
    default:
      scan.candidateLines.emplace_back(line);
      break;
  }
}

FilterHeaderScan ScanHeader(std::string_view messageText, const ScanOptions& o) {
  FilterHeaderScan scan;
  const HeaderLines header = SplitHeader(messageText);
  for (std::size_t i = 0; i < header.lines.size(); ++i) {
    const std::string_view line = header.lines[i];
    scan.stop = MarkerStop(line, o);
    if (scan.stop != HeaderStop::None) {
      scan.headerLineCount = static_cast<int>(i);
      return scan;
    }
    for (std::size_t k = 0; k < MailHeaderKeywords.size(); ++k) {
      if (line[0] == MailHeaderKeywords[k][0] && StartsWith(line, MailHeaderKeywords[k]))
        TakeKeywordLine(scan, header.lines, i, k, o);
    }
  }
  scan.headerLineCount = static_cast<int>(header.lines.size());
  if (header.endFound && o.logCounts && LoggingOn()) {
    Log(std::string(o.tag) + "Header Count is " + std::to_string(header.lines.size()));
    Log(std::string(o.tag) + "Header End");
  }
  if (o.markerStops && o.logCounts && LoggingOn())
    Log(std::string(o.tag) + "Analys Count is " + std::to_string(scan.candidateLines.size()));
  return scan;
}

}  // namespace

FilterHeaderScan ScanFilterHeader(std::string_view messageText, bool spamFlagOption, bool combzMode) {
  ScanOptions o;
  o.spamFlagOption = spamFlagOption;
  o.combzMode = combzMode;
  return ScanHeader(messageText, o);
}

namespace {
// A scan that never stops on a marker line.
ScanOptions UnmarkedScan(std::string_view tag, ValueLog valueLog, bool logCounts) {
  ScanOptions o;
  o.markerStops = false;
  o.tag = tag;
  o.valueLog = valueLog;
  o.logCounts = logCounts;
  return o;
}
}  // namespace

FilterHeaderScan ScanSentHeader(std::string_view messageText) {
  ScanOptions o = UnmarkedScan(" [OnSend]", ValueLog::Never, true);
  o.collectBcc = true;
  return ScanHeader(messageText, o);
}

FilterHeaderScan ScanJudgedHeader(std::string_view headerText) {
  return ScanHeader(headerText, UnmarkedScan(" [Spam Judge]", ValueLog::Always, false));
}

std::string FromLineOf(std::string_view messageText) {
  return ScanHeader(messageText, UnmarkedScan(" [BFilter]", ValueLog::Never, false)).fromLine;
}

std::vector<std::string> CollectCommandCandidates(std::string_view headerText) {
  std::vector<std::string> candidates;
  for (const auto& line : SplitLines(headerText)) {
    for (std::size_t k = kReceived; k <= kSubject; ++k) {
      if (StartsWith(line, MailHeaderKeywords[k])) candidates.push_back(line);
    }
  }
  return candidates;
}

namespace {

// The pattern anchored at `r`, the first digit of a run. The first three
// digit runs are fixed by the dots that must follow them; the fourth takes
// as many digits as still leave one following character that is no dot.
IpMatch MatchAt(std::string_view t, std::size_t r) {
  std::size_t i = r;
  for (int group = 0; group < 3; ++group) {
    std::size_t j = i;
    while (j < t.size() && IsDigit(t[j])) ++j;
    if (j == i || j >= t.size() || t[j] != '.') return {};
    i = j + 1;
  }
  std::size_t j = i;
  while (j < t.size() && IsDigit(t[j])) ++j;
  if (j == i) return {};
  if (j < t.size() && t[j] != '.') return {true, t.substr(r, j - r), j + CharLength(t, j)};
  if (j - i < 2) return {};
  return {true, t.substr(r, j - 1 - r), j};  // the run's last digit is the closing character
}

}  // namespace

// Starting inside a digit run gives the same match as starting at its first
// digit (the run still has to end in the same dot), so only run starts are
// tried; each run is read by at most four attempts, which keeps this linear.
IpMatch MatchReceivedIp(std::string_view text) {
  for (std::size_t r = 0; r < text.size(); ++r) {
    if (!IsDigit(text[r]) || (r > 0 && IsDigit(text[r - 1]))) continue;
    if (IpMatch m = MatchAt(text, r); m.found) return m;
  }
  return {};
}

std::vector<std::string> ExtractSendingIps(const std::vector<std::string>& candidateLines, IpExtraction variant) {
  const bool filter = variant == IpExtraction::Filter;
  const bool logOn = filter && LoggingOn();
  std::vector<std::string> ips;
  for (const auto& candidate : candidateLines) {
    if (filter && candidate.size() <= 6) continue;
    std::string_view rest = candidate;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const IpMatch m = MatchReceivedIp(rest);
      if (!m.found) break;
      rest = rest.substr(m.end);
      if (!IsReservedIp(m.address)) {
        const std::string ip(m.address);
        const bool known = filter && std::find(ips.begin(), ips.end(), ip) != ips.end();
        if (!known) {
          ips.push_back(ip);
          if (logOn) Log(" [BFilter]IP is " + ip);
        }
      }
      if (filter && rest.size() < 12) break;
    }
  }
  if (logOn) Log(" [BFilter]IP Count is " + std::to_string(ips.size()));
  return ips;
}

bool IsReservedIp(std::string_view ip) {
  static constexpr std::array<std::string_view, 19> kReserved{
      "127.0.0.", "172.16.", "172.17.", "172.18.", "172.19.", "172.20.", "172.21.", "172.22.", "172.23.", "172.24.",
      "172.25.",  "172.26.", "172.27.", "172.28.", "172.29.", "172.30.", "172.31.", "192.168.", "10."};
  for (const auto prefix : kReserved) {
    if (StartsWith(ip, prefix)) return true;
  }
  // A group of more than three digits is no address; the fourth group is
  // not tested because the match already ended it.
  std::size_t start = 0;
  for (int group = 0; group < 3 && start <= ip.size(); ++group) {
    const std::size_t dot = ip.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? ip.size() : dot;
    if (end - start > 3) return true;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

namespace {
// Decimal digits as a number modulo 2^32; nullopt unless all are digits.
std::optional<std::uint32_t> DecimalMod32(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
    v = v * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return v;
}
}  // namespace

std::uint32_t IpToNumber(std::string_view ip) {
  std::array<std::uint32_t, 4> part{};
  std::size_t start = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t dot = k < 3 ? ip.find('.', start) : std::string_view::npos;
    if (k < 3 && dot == std::string_view::npos) return 0;
    const auto v = DecimalMod32(ip.substr(start, k < 3 ? dot - start : std::string_view::npos));
    if (!v) return 0;
    part[k] = *v;
    start = dot + 1;
  }
  return (part[0] << 24) + (part[1] << 16) + (part[2] << 8) + part[3];
}

namespace {
// The end of the quoted string that opens at `open` (the position after its
// closing quote; a backslash takes the next character as it is), or npos
// when the quote is never closed.
std::size_t QuotedStringEnd(std::string_view s, std::size_t open) {
  for (std::size_t i = open + 1; i < s.size(); i += CharLength(s, i)) {
    if (s[i] == '\\') {
      i += CharLength(s, i);
      if (i >= s.size()) break;
    } else if (s[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The first comma that separates addresses: a comma inside a quoted display
// name ("Doe, John" <john@example.org>) separates nothing. A quote that is
// never closed quotes nothing.
std::size_t SeparatingComma(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == ',') return i;
    if (s[i] == '"') {
      const auto end = QuotedStringEnd(s, i);
      // Unclosed: nothing after it is quoted either (and no quote is read twice).
      if (end == std::string_view::npos) return FindCharMb(s, ',', i);
      i = end;
      continue;
    }
    i += CharLength(s, i);
  }
  return std::string_view::npos;
}
}  // namespace

std::string ExtractMailAddress(std::string_view line) {
  std::string_view s = TrimView(line);
  s = s.substr(0, SeparatingComma(s));
  if (const auto lt = FindCharMb(s, '<'); lt != std::string_view::npos) {
    const auto gt = FindCharMb(s, '>', lt + 1);
    s = gt == std::string_view::npos ? std::string_view() : s.substr(lt + 1, gt - lt - 1);
  } else if (const auto paren = FindCharMb(s, '('); paren != std::string_view::npos) {
    const auto blank = FindCharMb(s, ' ');
    if (blank != std::string_view::npos && paren == blank + 1) s = s.substr(0, blank);
  }
  const auto at = FindCharMb(s, '@');
  if (at == std::string_view::npos) return {};
  // A blank before the at sign ends a leading field name such as "From: ".
  const auto blank = FindCharMb(s.substr(0, at), ' ');
  if (blank != std::string_view::npos) s = s.substr(blank + 1);
  return std::string(TrimView(s));
}

std::string TopLevelDomainOf(std::string_view address) {
  const auto dot = address.rfind('.');
  if (!ContainsCharMb(address, '@') || dot == std::string_view::npos) return {};
  return "." + std::string(address.substr(dot + 1));
}

std::string_view NoReceivedIpMessage(NoIpKind kind) {
  switch (kind) {
    case NoIpKind::CheckRequest:
      return msg::kHdrNoIpCheckRequest;
    case NoIpKind::SituationCheck:
      return msg::kHdrNoIpSituationCheck;
    case NoIpKind::Registration:
      return msg::kHdrNoIpRegistration;
    case NoIpKind::IpWhiteList:
      break;
  }
  return msg::kHdrNoIpWhiteList;
}

}  // namespace sparrel
