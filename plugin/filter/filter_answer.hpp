// What the incoming filter hands back to the mail client for one call, and
// the result header lines it marks messages with. Later commands read these
// lines back (the verdict correction, the registration-check request), so
// their texts are fixed.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace sparrel {

// Filter actions and return codes of the mail client's filter callback.
inline constexpr int kActionMove = 0;
inline constexpr int kActionForward = 6;
inline constexpr int kActionAddHeader = 8;

inline constexpr int kFilterNoRule = 0;     // no further rule from this plug-in for the message
inline constexpr int kFilterLast = 1;       // the action given is the last one for the message
inline constexpr int kFilterCallAgain = 3;  // apply the action and call again for the same message

struct FilterAnswer {
  int result = kFilterNoRule;
  std::optional<int> action;  // none: the mail client is given no action
  std::string parameter;      // header lines, a folder path or "*" + address

  bool operator==(const FilterAnswer&) const = default;

  static FilterAnswer None() { return {}; }
  static FilterAnswer Header(std::string lines, int result) { return {result, kActionAddHeader, std::move(lines)}; }
  static FilterAnswer Move(std::string folder) { return {kFilterLast, kActionMove, std::move(folder)}; }
  static FilterAnswer Forward(std::string_view address) {
    return {kFilterLast, kActionForward, "*" + std::string(address)};
  }
};

// Result header lines; several lines are joined with CR LF.
namespace result_header {
inline constexpr std::string_view kNone = "X-Sparrel-Result: none";
inline constexpr std::string_view kThrough = "X-Sparrel-Result: through";
inline constexpr std::string_view kAlready = "X-Sparrel-Result: already";
inline constexpr std::string_view kWhite = "X-Sparrel-Result: white";
inline constexpr std::string_view kSpam = "X-Sparrel-Result: spam";
inline constexpr std::string_view kLearnedWhite = "X-Sparrel-Learn: white";
inline constexpr std::string_view kLearnedSpam = "X-Sparrel-Learn: spam";
inline constexpr std::string_view kAutoLearn = "X-Sparrel-Comment: AUTO-LEARN";
inline constexpr std::string_view kAutoRegist = "X-Sparrel-Comment: AUTO-REGIST";
inline constexpr std::string_view kUnconsented = "X-Sparrel-Comment: MISHOUDAKU";
inline constexpr std::string_view kCombzReport = "X-Sparrel-Comment: COMBZ-REPORT";
inline constexpr std::string_view kCombzReportError = "X-Sparrel-Comment: COMBZ-REPORT-ERROR";

std::string Lines(std::initializer_list<std::string_view> lines);
std::string BayesResult(std::string_view score);    // "X-Sparrel-BayesResult: " + score
std::string RejectedTld(std::string_view entry);    // "X-Sparrel-TLD: " + entry
std::string BlockedIp(std::string_view ip);         // "X-Sparrel-BLIP: " + ip
std::string BlockedUrl(std::string_view host);      // "X-Sparrel-BLURL: " + host
std::string GreyIp(std::string_view ip);            // "X-Sparrel-GreyIP:" + ip (no blank)
std::string GrayUrl(std::string_view host);         // "X-Sparrel-GrayURL: " + host
}  // namespace result_header

}  // namespace sparrel
