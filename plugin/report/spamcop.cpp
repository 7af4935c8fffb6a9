/*
 * Drives a SpamCop report through the web window as a chain of page loads. The command posts the
 * cookie login and shows the window modally. Each completed document then calls SpamCopPageStep,
 * which recognises the welcome page, posts the mail's source, and reads the tracking address from
 * the result page. The run's state lives in the web window (loginPassed, spamSource, trackingUrl,
 * spamCopMode) and in a static registration callback. A mail that already carries the tracking
 * header only shows its tracking page again.
 */
#include "plugin/report/spamcop.hpp"

#include "platform/services.hpp"
#include "plugin/core/host_ops.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "plugin/report/report_state.hpp"
#include "plugin/report/spamcop_forms.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

constexpr const char* kTrackingHeader = "X-Sparrel-SpamCopID";

// Keeps the callback across page loads, because the step that runs it is reached from a browser
// event, not from the command.
std::function<int()>& RegisterSpam() {
  static std::function<int()> registerSpam;
  return registerSpam;
}

bool Ask(const std::string& text) {
  return platform::ui().ShowMessageBox(text, std::string(msg::kSpamCopTitle), platform::Icon::Question,
                                       platform::Buttons::YesNo) == platform::Answer::Yes;
}

// A reported mail: its tracking page shown again, nothing posted.
int ShowTrackingPageAgain(const std::string& trackingUrl) {
  if (!Ask(std::string(msg::kSpamCopAlreadyReported))) return 1;
  // The value comes from the mail's own header, so it is opened only when it is a web address.
  if (!IsWebAddress(trackingUrl)) {
    Log(" [SpamCop Send]Not a web address " + trackingUrl);
    return 1;
  }
  auto& web = Reports().web;
  web.Navigate({trackingUrl, "", "", 0});
  web.SetCaption(std::string(msg::kSpamCopCheckCaption));
  web.RestorePlacement();
  web.ShowModeless();
  return 0;
}

void PostSpam(WebWindow& web) {
  const std::string submit = SpamCopPage(CurrentSettings().service.spamCopUrl, "sc");
  // The boundary is picked against the source, so the mail's text cannot hold the delimiter.
  const std::string boundary = SpamCopBoundaryFor(web.spamSource);
  Log(" [Web Form]SpamCop Post Start");
  web.Navigate({submit, SpamCopPostBody(web.spamSource, boundary), SpamCopPostHeaders(submit, boundary), 0});
}

}  // namespace

void ClearLookupResults() {
  auto& reports = Reports();
  reports.destination.Clear();
  reports.abuseCandidates.clear();
}

int CmdSendSpamCop(std::function<int()> registerSpam) {
  Log(" [SpamCop Send]Start");
  const std::string tracking = Api().SpecifiedHeader(kTrackingHeader);
  // A non-empty tracking header means the mail was reported before, and nothing is posted again.
  if (!tracking.empty()) return ShowTrackingPageAgain(tracking);
  const std::string mailId = Api().CurrentMail();
  const std::string subject = Api().SpecifiedHeader("Subject");
  const auto& s = CurrentSettings();
  if (s.spamSendCheck != "On") {
    platform::ui().Beep(platform::Sound::Default);
    const std::string question = std::string(msg::kSpamCopAsk1) + subject + std::string(msg::kSpamCopAsk2) +
                                 "\r\n\r\n" + std::string(msg::kSpamCopAsk3) + "\r\n\r\n" +
                                 std::string(msg::kSpamCopAsk4) + "\r\n" + std::string(msg::kSpamCopAsk5);
    if (!Ask(question)) return 1;
  }
  auto& web = Reports().web;
  web.loginPassed = false;
  // Stored before navigating, because PostSpam reads it from the window on a later page. A missing
  // source posts an empty spam field.
  web.spamSource = Api().Source(mailId).value_or("");
  // Replaced on each run, so only the latest run's callback can be called.
  RegisterSpam() = std::move(registerSpam);
  web.Navigate({SpamCopPage(s.service.spamCopUrl, "mcgi"), SpamCopLoginBody(s.spamCopMail, s.spamCopWeb),
                "Content-Type: application/x-www-form-urlencoded\r\n", 0});
  web.trackingUrl.clear();
  web.spamCopMode = true;
  web.SetCaption(std::string(msg::kSpamCopTitle));
  // Disabled as the run starts; OnProgress sets it again on each progress event.
  web.EnableCloseButton(false);
  web.RestorePlacement();
  // Counted when the window opens, before any post has completed.
  AddReportCount(kRowSpamCop, 1);
  web.ShowModal();
  return 0;
}

void SpamCopPageStep() {
  Log(" [Web Form]SpamCop Send");
  ClearLookupResults();
  auto& web = Reports().web;
  const std::string inner = web.browser().BodyInnerHtml();
  // Checked first: this page follows a finished report, so the run ends and the window closes.
  if (ContainsText(inner, "Report another spam?")) {
    web.spamCopMode = false;
    web.SetStatus(std::string(msg::kSpamCopDone));
    web.EnableCloseButton(true);
    web.Close();
    return;
  }
  // loginPassed keeps a repeated welcome page from posting twice. Lower-casing makes the match
  // independent of case.
  if (!web.loginPassed && ContainsText(ToLowerAscii(inner), "welcome, ")) {
    web.loginPassed = true;
    Log(" [Web Form]Welcom!");
    PostSpam(web);
    return;
  }
  const std::string outer = web.browser().BodyOuterHtml();
  // Only after a post. loginPassed is cleared so that a later load of the same page does nothing.
  if (web.loginPassed && ContainsText(ToLowerAscii(outer), "here is your tracking url")) {
    web.loginPassed = false;
    Log(" [Web Form]Report!");
    web.trackingUrl = TrackingUrlOf(outer);
    KxaSetHeader(kTrackingHeader, web.trackingUrl);
    Log(" [Web Form] " + web.trackingUrl);
    // Registration runs only when the setting is exactly "True" and a callback was given.
    if (CurrentSettings().spamCopAndReg == "True" && RegisterSpam()) RegisterSpam()();
  }
}

}  // namespace sparrel
