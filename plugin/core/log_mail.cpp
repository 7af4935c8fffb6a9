/*
 * Offers the operation log to the makers by mail. Without a backup log it only shows a notice.
 * Otherwise it asks whether to send the backup, and then opens a host compose window with either
 * the renamed backup or the current log attached.
 */
#include "plugin/core/log_mail.hpp"

#include <string>

#include "platform/files.hpp"
#include "platform/services.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/host_ops.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

int SendLogToMakers() {
  const std::string folder = State().pluginFolder;
  auto& ui = platform::ui();
  if (!platform::FileExists(folder + kLogBackup)) {
    ui.ShowMessageBox(std::string(msg::kNoLogBackup), "Sparrel", platform::Icon::Information, platform::Buttons::Ok);
    return 1;
  }
  const auto answer = ui.ShowMessageBox(std::string(msg::kAskSendLog), std::string(msg::kCaptionSendLog),
                                    platform::Icon::Question, platform::Buttons::YesNo);
  std::string attachment = folder + kLogFile;
  // On Yes, any old "Sparrel.log.txt" is removed and the backup is moved onto that name, so no
  // backup remains afterwards. On No, the live log is attached.
  if (answer == platform::Answer::Yes) {
    attachment = folder + "Sparrel.log.txt";
    platform::RemoveFile(attachment);
    platform::MoveFileTo(folder + kLogBackup, attachment);
  }
  ComposeHostMail(SPARREL_SUPPORT_ADDRESS, std::string(msg::kSendLogBody), attachment,
                  "Report of trouble generating for Sparrel Plugin Support1", 0);
  return 0;
}

}  // namespace sparrel
