/*
 * Runs the report through a template. After an optional confirmation it captures the current
 * mail's fields and marks the mail with a comment header. It then closes the destination form with
 * the template mode and the web window's abuse mode set, and clears both flags afterwards.
 */
#include "plugin/report/send_etc.hpp"

#include "platform/services.hpp"
#include "plugin/core/host_ops.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "plugin/report/report_state.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

int CmdSendEtc() {
  Api().CurrentMail();
  const std::string subject = Api().SpecifiedHeader("Subject");
  // The question is skipped only when the setting is exactly "On".
  if (CurrentSettings().spamSendCheck != "On") {
    const std::string question = std::string(msg::kSpamCopAsk1) + subject + std::string(msg::kEtcAsk2) + "\r\n\r\n" +
                                 std::string(msg::kSpamCopAsk3) + "\r\n\r\n" + std::string(msg::kEtcAsk4) + "\r\n\r\n" +
                                 std::string(msg::kEtcAsk5);
    if (platform::ui().ShowMessageBox(question, std::string(msg::kEtcTitle), platform::Icon::Question,
                                      platform::Buttons::YesNo) != platform::Answer::Yes)
      return 1;
  }
  auto& reports = Reports();
  reports.fields = CaptureReportFields(CaptureFor::Etc);
  KxaSetHeader("X-Sparrel-SendComment", "etc_mail_send");
  reports.destination.etcMode = true;
  reports.web.abuseMode = true;
  // The two modes are set only around this Close and cleared right after it, so later page steps
  // and compositions do not see them.
  reports.destination.Close();
  reports.destination.etcMode = false;
  reports.web.abuseMode = false;
  return 0;
}

}  // namespace sparrel
