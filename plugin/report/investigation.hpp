// The header investigation: the current mail's header posted to the
// investigation site, its result page shown in the web window; for an abuse
// report the page's abuse addresses are then offered as destinations.
#pragma once
#include <string>
#include <string_view>

namespace sparrel {

// The form body of an investigation request: the key prefix, then the whole
// header in form encoding.
inline constexpr std::string_view kCheckPrefix = "acc=sparrel_ch&param=";
inline constexpr std::string_view kAbusePrefix = "acc=sparrel_ab&param=";
std::string InvestigationBody(std::string_view prefix, std::string_view header);

// 0 when the investigation was shown, 1 when the user declined.
int CmdCheck();
// 0 when the lookup window was shown, 1 when the user declined.
int CmdCheckSend();

}  // namespace sparrel
