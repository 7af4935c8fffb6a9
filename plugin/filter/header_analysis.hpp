// Analysis of a mail's header: the header lines the spam tests look at, the
// IPv4 addresses of the relaying hosts, and the reduction of an address line
// to a bare mail address and its top-level domain. Pure functions over
// Shift-JIS text; the filter scan only writes log lines.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sparrel {

// Header-line prefixes, in the order the scans test them; exact and
// case-sensitive, at the first character of a line.
inline constexpr std::array<std::string_view, 15> MailHeaderKeywords{
    "Received:",        "X-Received:",        "X-Originating-IP:",       "X-Sender-Ip:", "X-Rocket-Spam",
    "X-Remote-Host:",   "X-WebsiteUser-IP:",  "X-Remote-Addr:",          "X-CombzmailUid:",
    "Authentication-Results:", "Cc:",         "Subject:",                "From:",        "To:",
    "Bcc:"};

// The relaying-address pattern, POSIX extended syntax, matched leftmost-longest.
inline constexpr std::string_view ReceivedIpPattern = "[0-9]+[.][0-9]+[.][0-9]+[.][0-9]+[^.]";

enum class HeaderStop { None, OwnMarker, SpamFlag };

struct FilterHeaderScan {
  std::vector<std::string> candidateLines;  // lines searched for sending addresses, header order
  std::string fromLine, toLine, ccLine;     // whole line with prefix and continuation lines
  std::string bccLine;                      // filled by the send-time scan only
  std::string subjectLine;
  std::string combzId;
  int headerLineCount = 0;
  HeaderStop stop = HeaderStop::None;
};

// The incoming filter's scan of a whole message (header and body; lines end
// in CR LF, CR or LF). Logs with the tag " [BFilter]".
FilterHeaderScan ScanFilterHeader(std::string_view messageText, bool spamFlagOption, bool combzMode);

// The scan of an outgoing message for its To, Cc and Bcc lines (with their
// continuation lines). It never stops on the plug-in's own X-Mailer-Plugin
// marker: every mail composed in the mail client carries it. Logs with " [OnSend]".
FilterHeaderScan ScanSentHeader(std::string_view messageText);

// The judge command's scan of a header as KXA_GetHeader returns it, for its
// From, To and Cc lines; each value is logged with " [Spam Judge]" as it grows.
FilterHeaderScan ScanJudgedHeader(std::string_view headerText);

// The From line of a message (with its continuation lines), without logging.
std::string FromLineOf(std::string_view messageText);

// Candidate lines of a header as KXA_GetHeader returns it.
std::vector<std::string> CollectCommandCandidates(std::string_view headerText);

enum class IpExtraction { Filter, Command };
std::vector<std::string> ExtractSendingIps(const std::vector<std::string>& candidateLines, IpExtraction variant);

// The leftmost-longest ReceivedIpPattern match in `text`: the dotted address
// (the match less its last character) and the byte position after the match.
struct IpMatch {
  bool found = false;
  std::string_view address;
  std::size_t end = 0;
};
IpMatch MatchReceivedIp(std::string_view text);

bool IsReservedIp(std::string_view ip);
std::uint32_t IpToNumber(std::string_view ip);
std::string ExtractMailAddress(std::string_view line);
std::string TopLevelDomainOf(std::string_view address);

enum class NoIpKind { CheckRequest, SituationCheck, Registration, IpWhiteList };
std::string_view NoReceivedIpMessage(NoIpKind kind);

}  // namespace sparrel
