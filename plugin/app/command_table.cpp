/*
 * Fills the shared command table that maps each menu command to the feature handler it runs, plus
 * two extra slots: the Bayes check, which takes a mode, and the block-list download. Handlers()
 * gives the one table for the run, created on first use. FillCommandTable must run before the
 * dispatcher, gestures or exported entry points look a slot up, since an unfilled slot makes them
 * answer without running anything. The filled table is then handed to the gesture module.
 */
#include "plugin/app/command_table.hpp"

#include "platform/shell.hpp"
#include "plugin/bayes/bayes_check.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/bayes/tokenizer.hpp"
#include "plugin/app/list_service.hpp"
#include "plugin/filter/judge_command.hpp"
#include "plugin/filter/registration_commands.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/filter/url_extract_command.hpp"
#include "plugin/filter/white_list_commands.hpp"
#include "plugin/report/investigation.hpp"
#include "plugin/report/send_etc.hpp"
#include "plugin/report/spamcop.hpp"
#include "plugin/report/web_check.hpp"
#include "plugin/ui/gestures.hpp"
#include "plugin/ui/report_view.hpp"

namespace sparrel {
namespace {

// The verdict correction's steps outside the classifier.
AutoLearnSteps FilterStepsOfAutoLearn() {
  // Auto-learn receives its whitelist and report-count steps as callbacks, with false where the
  // menu entries below pass true.
  AutoLearnSteps steps;
  steps.addSendingIpsToWhiteList = [] { AddSendingIpToWhiteList(false); };
  steps.addFromToMailWhiteList = [] { AddHeaderAddressToWhiteList("From", false); };
  steps.addReportCount = [](int row, int n) { AddReportCount(row, n); };
  return steps;
}

}  // namespace

CommandHandlers& Handlers() {
  // A function-local static: one table for the whole run, built on the first call.
  static CommandHandlers handlers;
  return handlers;
}

void FillCommandTable() {
  auto& h = Handlers();
  h[Command::Statistics] = [] { return IsServiceReady(); };
  h[Command::RegisterSpam] = [] { return CmdSpam(); };
  h[Command::SituationCheck] = [] { return CmdSCheck(); };
  h[Command::CheckListAdd] = [] { return RequestRegistrationCheck(); };
  h[Command::Rejudge] = [] { return JudgeSelectedMails(); };
  h[Command::WhiteFrom] = [] { return AddHeaderAddressToWhiteList("From", true); };
  h[Command::WhiteTo] = [] { return AddHeaderAddressToWhiteList("To", true); };
  h[Command::WhiteIp] = [] { return AddSendingIpToWhiteList(true); };
  h[Command::FolderWhite] = [] { return AddFolderSendersToWhiteList(); };
  h[Command::ExtractUrls] = [] { return ExtractUrlsCommand(AnalyseMessageText); };
  h[Command::SpamLearn] = [] { return CmdSpamLearn(); };
  h[Command::CleanLearn] = [] { return CmdWhiteLearn(); };
  h[Command::SpamUnlearn] = [] { return UnlearnCurrentMail(true, true); };
  h[Command::CleanUnlearn] = [] { return UnlearnCurrentMail(false, true); };
  h[Command::SpamLearnMany] = [] { return LearnSelectedMails(true); };
  h[Command::CleanLearnMany] = [] { return LearnSelectedMails(false); };
  // Each run of auto-learn builds a fresh set of steps.
  h[Command::AutoLearn] = [] { return CmdAutoLearn(FilterStepsOfAutoLearn()); };
  // SpamCop sending receives spam registration as a step it can run.
  h[Command::SpamCop] = [] { return CmdSendSpamCop([] { return CmdSpam(); }); };
  h[Command::HeaderCheck] = [] { return CmdCheck(); };
  h[Command::Abuse] = [] { return CmdCheckSend(); };
  h[Command::SendEtc] = [] { return CmdSendEtc(); };
  h[Command::WebCheck] = [] { return WebCheck(platform::ShellOpen); };
  h.bayesCheck = [](int mode) { return CmdBayesCheck(mode); };
  h.downloadBlockList = [] { return DownloadBlockList(); };
  // The gesture module keeps a pointer to this table, which stays valid because the table is
  // static.
  SetGestureCommandHandlers(&h);
}

}  // namespace sparrel
