/*
 * Runs the two header investigations on the current mail. Each asks for confirmation unless
 * spamSendCheck is "On", then posts the form-encoded header to the investigation site and shows
 * the web window modally. CmdCheckSend also asks before a repeat report. It captures the report
 * fields, clears the destination form, marks the mail and sets abuseMode, so that the page step
 * and the form's close carry the report on.
 */
#include "plugin/report/investigation.hpp"

#include "platform/browser.hpp"
#include "platform/services.hpp"
#include "plugin/core/form_encoding.hpp"
#include "plugin/core/host_ops.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "plugin/report/report_state.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

constexpr const char* kSendComment = "X-Sparrel-SendComment";

bool Ask(const std::string& text, std::string_view title) {
  // True only when the answer is Yes.
  return platform::ui().ShowMessageBox(text, std::string(title), platform::Icon::Question, platform::Buttons::YesNo) ==
         platform::Answer::Yes;
}

// "「site」に下記のデータが送信されます。", the header, "よろしいですか？".
std::string SiteAndHeader(const std::string& header) {
  return std::string(msg::kCheckSiteOpen) + CurrentSettings().directory.investigationSiteName +
         std::string(msg::kCheckSiteSends) + "\r\n\r\n" + Trim(header) + "\r\n\r\n" + std::string(msg::kSpamCopAsk3);
}

void StartInvestigation(std::string_view prefix, const std::string& header) {
  auto& web = Reports().web;
  web.SetCaption(std::string(msg::kWebCaption));
  web.SetStatus(std::string(msg::kCheckStarting));
  platform::BrowserRequest request;
  request.url = CurrentSettings().directory.investigationSiteUrl;
  request.postData = InvestigationBody(prefix, header);
  request.headers = "Content-Type: application/x-www-form-urlencoded\r\n";
  // The request is neither read from nor written to the cache, so each investigation is posted
  // afresh.
  request.flags = platform::kNavNoReadFromCache | platform::kNavNoWriteToCache;
  web.Navigate(request);
}

}  // namespace

std::string InvestigationBody(std::string_view prefix, std::string_view header) {
  // Only the header is encoded; the prefix is already form text ending in "param=".
  return std::string(prefix) + FormEncode(header);
}

int CmdCheck() {
  Api().CurrentMail();
  const std::string header = Api().Header("").value_or("");
  const std::string subject = Api().SpecifiedHeader("Subject");
  Log(" [Spam Investigation]Start");
  // Any value other than "On" asks first, and declining returns 1 before anything is sent.
  if (CurrentSettings().spamSendCheck != "On") {
    const std::string question = std::string(msg::kSpamCopAsk1) + subject + std::string(msg::kCheckAsk2) + "\r\n\r\n" +
                                 SiteAndHeader(header) + "\r\n\r\n";
    if (!Ask(question, msg::kCheckTitle)) return 1;
  }
  Log(" [Spam Investigation]Encode OK");
  Log(" [Spam Investigation]Navigate");
  StartInvestigation(kCheckPrefix, header);
  Log(" [Spam Investigation]hdpar " + CurrentSettings().directory.investigationSiteUrl);
  auto& web = Reports().web;
  web.RestorePlacement();
  web.ShowModal();
  Log(" [Spam Investigation]OK");
  return 0;
}

int CmdCheckSend() {
  Log(" [Abuse Send]Start");
  // A mail marked by an earlier run asks first; the mark is compared after trimming. This header
  // is read before CurrentMail is called.
  if (Trim(Api().SpecifiedHeader(kSendComment)) == "abuse_mail_send" && !Ask(std::string(msg::kAbuseAlreadySent), msg::kAbuseTitle))
    return 1;
  Api().CurrentMail();
  const std::string header = Api().Header("").value_or("");
  const std::string subject = Trim(Api().SpecifiedHeader("Subject"));
  if (CurrentSettings().spamSendCheck != "On") {
    const std::string question = std::string(msg::kSpamCopAsk1) + subject + std::string(msg::kAbuseAsk2) + "\r\n\r\n" +
                                 std::string(msg::kAbuseAsk3) + subject + std::string(msg::kAbuseAsk4) + "\r\n\r\n" +
                                 SiteAndHeader(header) + "\r\n\r\n" + std::string(msg::kAbuseAsk5);
    if (!Ask(question, msg::kAbuseTitle)) return 1;
  }
  StartInvestigation(kAbusePrefix, header);
  Log(" [Abuse Send]hdpar Start");
  auto& reports = Reports();
  // Fields are captured and the form cleared before the window opens, so the page step fills a
  // fresh form.
  reports.fields = CaptureReportFields(CaptureFor::Abuse);
  reports.destination.Clear();
  // This mark makes the next CmdCheckSend on this mail ask before sending.
  KxaSetHeader(kSendComment, "abuse_mail_send");
  // A copy, because the compose step may empty the fields before the window returns, and the End
  // log still needs the sender.
  const std::string sender = reports.fields.fromAddress;
  Log(" [Abuse Send]From Open " + sender);
  reports.web.abuseMode = true;
  // Counted when the lookup starts, whether or not a report mail follows.
  AddReportCount(kRowAbuse, 1);
  reports.web.RestorePlacement();
  reports.web.ShowModal();
  Log(" [Abuse Send]End " + sender);
  return 0;
}

}  // namespace sparrel
