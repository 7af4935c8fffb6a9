/*
 * Turns the investigation site's result page into abuse-address candidates and opens the
 * destination form with them. ReadLookupPage joins the marker lines and notes whether the page
 * came from the site. It then collects the text after each marker into a case-insensitive set.
 * AbuseLookupPageStep logs the result, informs the user, hands the candidates to
 * Reports().destination and shows that form modeless.
 */
#include "plugin/report/abuse_lookup.hpp"

#include <algorithm>
#include <set>

#include "platform/services.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/report/report_state.hpp"
#include "plugin/report/spamcop.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

constexpr std::string_view kMarker = "<B>ABUSENET</B>";

// Addresses sort and compare without regard to case.
struct LessNoCase {
  // The set uses this order, so "Abuse@x" and "abuse@x" count as one entry, and the spelling
  // inserted first is the one kept.
  bool operator()(const std::string& a, const std::string& b) const { return ToUpperAscii(a) < ToUpperAscii(b); }
};

void Show(std::string_view text, platform::Icon icon) {
  platform::ui().ShowMessageBox(std::string(text), "Sparrel", icon, platform::Buttons::Ok);
}

}  // namespace

LookupPage ReadLookupPage(std::string_view innerHtml) {
  LookupPage page;
  std::string collected;
  std::set<std::string, LessNoCase> found;
  const auto lines = SplitLines(innerHtml);
  page.lineCount = lines.size();
  for (const std::string& line : lines) {
    const std::string upper = ToUpperAscii(line);
    // Marker lines are joined without any separator, and the scan below works on that single
    // string.
    if (ContainsText(upper, kMarker)) collected += line;
    if (ContainsText(upper, "HDPAR")) page.fromSite = true;
  }
  // One pass over the collected lines (a page may be large): `pos` is where
  // the text still to read starts.
  const std::string upper = ToUpperAscii(collected);
  std::size_t pos = 0;
  while (true) {
    const auto at = upper.find(kMarker, pos);
    if (at == std::string::npos) break;
    pos = std::min(collected.size(), at + kMarker.size() + 1);
    const auto blank = collected.find(' ', pos);
    if (blank == std::string::npos) {
      // pos has already moved past the marker, so the loop still advances and eventually ends.
      found.insert("");
      continue;
    }
    found.insert(collected.substr(pos, blank - pos));
    pos = blank + 1;
  }
  page.candidates.assign(found.begin(), found.end());
  return page;
}

void AbuseLookupPageStep() {
  Log(" [Web Form]Abuse Send");
  ClearLookupResults();
  auto& reports = Reports();
  const LookupPage page = ReadLookupPage(reports.web.browser().BodyInnerHtml());
  Log(" [Web Form]Body Count is " + std::to_string(page.lineCount));
  // Quiet mode hides the information boxes below, but not the error box.
  const bool quiet = CurrentSettings().spamSendCheck == "On";
  if (!page.fromSite) {
    Log(" [Web Form]Not Connect Web Site...");
    Show(msg::kAbuseNotConnected, platform::Icon::Error);
    return;
  }
  auto& destination = reports.destination;
  // With no candidates the form still opens, so the user can type an address. The form's earlier
  // candidates are left as they are.
  if (page.candidates.empty()) {
    Log(" [Web Form]No Found...");
    if (!quiet) Show(msg::kAbuseNoneFound, platform::Icon::Information);
  } else {
    reports.abuseCandidates = page.candidates;
    Log(" [Web Form]Abuse Find " + std::to_string(page.candidates.size()));
    if (!quiet) Show(msg::kAbuseFound, platform::Icon::Information);
    destination.SetCandidates(page.candidates);
  }
  destination.form().root().caption = std::string(msg::kDestSelectCaption);
  destination.stayOnTop = true;
  Log(" [Web Form]Select Form Start");
  destination.RestorePlacement();
  destination.ShowModeless();
}

}  // namespace sparrel
