/*
 * Runs the three address commands against a RegistrationContext; the no-argument forms build that
 * context from the running plug-in's sender, cache and settings. CmdSpam drops white-listed
 * addresses, asks for confirmation unless easy mode is on, and adds the rest to the cache. It then
 * either leaves the send to the minute tick or sends at once while the shared serverSendBusy flag
 * is set. Only after that does RegistrationDone mark, learn, count and move the mail. The two
 * check commands never touch the cache; they talk to the service or open a page.
 */
#include "plugin/filter/registration_commands.hpp"

#include "platform/shell.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/dialogs.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/header_analysis.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/core/host_ops.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

// Setting texts count as set only when exactly "True"; "true" or "1" read as not set.
bool IsTrue(const std::string& value) { return value == "True"; }

// ServerSendBusy from the start of a registration to its evaluation; every
// way out clears it.
struct SendBusy {
  SendBusy() { State().flags.serverSendBusy = true; }
  ~SendBusy() { State().flags.serverSendBusy = false; }
};

// The sending addresses of a mail's header, as the commands take them.
std::vector<std::string> CommandAddresses(const std::string& header) {
  return ExtractSendingIps(CollectCommandCandidates(header), IpExtraction::Command);
}

// Where a registered mail goes: the chosen folder or the current mailbox's trash.
std::string SpamFolder() {
  const auto& s = CurrentSettings();
  // Any mailOpe other than "Sel" or "Trash" gives an empty folder, and MoveSelected then moves
  // nothing.
  if (s.mailOpe == "Sel") return s.selFol;
  if (s.mailOpe == "Trash") return Api().CurrentMailBox() + "!Trash\\";
  return "";
}

void MoveSelected(const std::string& folder, int copy) {
  if (!folder.empty()) Api().KXA_MoveSelectedMessages(folder.c_str(), copy);
}

// The mail's addresses less those inside an IP white-list entry.
std::vector<std::string> RegistrableAddresses(const std::string& header) {
  std::vector<std::string> kept;
  for (const auto& ip : CommandAddresses(header)) {
    // An address inside any IP white-list entry is logged with that entry and dropped, so it is
    // neither cached nor sent.
    if (const auto entry = IpWhiteEntryContaining(FilterLists().ipWhiteList, ip)) {
      Log(" [Spam Registration]WhiteIP is " + *entry);
      continue;
    }
    Log(" [Spam Registration]Find IP is " + ip);
    kept.push_back(ip);
  }
  Log(" [Spam Registration]IP Count is " + std::to_string(kept.size()));
  return kept;
}

int NoAddressToRegister() {
  const auto& s = CurrentSettings();
  if (!IsTrue(s.easySpamReg)) ShowMessage(NoReceivedIpMessage(NoIpKind::Registration));
  Log(" [Spam Registration]Not Found IP ...");
  // Even with nothing to register, the mail is moved (unless afterSendSpam is "True") and counted
  // as retrieved spam, yet the answer is 1.
  if (!IsTrue(s.afterSendSpam)) MoveSelected(SpamFolder(), 0);
  ++State().retrieval.retrievalSpamCount;
  return 1;
}

// Sends the cache at once; false when the registration failed and must stop.
bool SendNow(RegistrationContext& c) {
  Log(" [Spam Registration]ORBL Check Start");
  const std::string result = SendSpamIps(c.sender, CurrentSettings().directory.spamRegistUrl, c.cache.Items());
  // The cache is cleared whatever the result, so the addresses of this send are not sent again on
  // a later one.
  c.cache.Clear();
  Log(" [Spam Registration]ORBL Check End :" + result);
  // Any "NG" in the result counts as failure. With afterSendNoDlg set, a failure still answers
  // true and the registration goes on; only the status text shows the error.
  const bool failed = ContainsText(result, "NG");
  if (failed) Api().SetMessageText(std::string(msg::kStatusRegisterError));
  if (!failed || CurrentSettings().afterSendNoDlg) return true;
  ShowMessage(RegistrationFailureMessage(result));
  return false;
}

void LearnRegisteredMail() {
  // Learning is skipped when Bayes is off or the mail already carries X-Sparrel-Learn, so the same
  // mail is not learned twice.
  if (!CurrentSettings().BayesOn() || !Api().SpecifiedHeader("X-Sparrel-Learn").empty()) return;
  Log(" [Spam Registration]Learn to ...");
  // On kJapaneseExcluded the mail gets no learn header and neither the token database nor the
  // counts are saved.
  if (RegisterTokens(true, "", true, false) == kJapaneseExcluded) return;
  Log(" [Spam Registration]Learn OK");
  KxaSetHeader("X-Sparrel-Learn", "spam");
  SaveSpamTokenDb();
  SaveMailCounts();
}

int RegistrationDone(RegistrationContext& c, const std::string& mailId) {
  const auto& s = CurrentSettings();
  Api().KXA_SetCurrentMail(mailId.c_str());
  Api().KXA_SetStatus(mailId.c_str(), 1, 0);
  // With afterSendCheck "True", the situation check runs on the same context and its answer is
  // ignored.
  if (IsTrue(s.afterSendCheck)) CmdSCheck(c);
  LearnRegisteredMail();
  AddReportCount(kRowOverlooking, 1);
  KxaSetHeader("X-Sparrel-Result", "spam");
  KxaSetHeader("X-Sparrel-Comment", "MANUAL-REGIST");
  // Both moves use the folder computed once; with afterSendSpam "True" the mail stays where it is.
  if (!IsTrue(s.afterSendSpam)) {
    const std::string folder = SpamFolder();
    MoveSelected(folder, 0);
    Api().KXA_SetSel(nullptr, 0);
    MoveSelected(folder, 1);
  }
  ++State().retrieval.retrievalSpamCount;
  // The thanks dialog appears only when neither the situation check nor easy mode already covers
  // the exchange.
  if (!IsTrue(s.afterSendCheck) && !IsTrue(s.easySpamReg)) ShowMessage(msg::kRegThanks);
  Api().SetMessageText(std::string(msg::kStatusRegisterDone));
  Log(" [Spam Registration]OK");
  return 0;
}

}  // namespace

int CmdSpam(RegistrationContext& c) {
  // While an immediate send is between its start and its evaluation, a second CmdSpam stops at
  // once with 1.
  if (State().flags.serverSendBusy) return 1;
  if (!Api().Header("")) {
    Log(" [Spam Registration]No Header...");
    return 1;
  }
  const auto& s = CurrentSettings();
  Api().SpecifiedHeader("Subject", 1024);
  Log(" [Spam Registration]Start");
  const std::string mailId = Api().CurrentMail();
  // A missing header reads as empty text, which yields no addresses and leads to
  // NoAddressToRegister.
  const auto addresses = RegistrableAddresses(Api().Header(mailId).value_or(""));
  if (addresses.empty()) return NoAddressToRegister();
  if (!IsTrue(s.easySpamReg) &&
      !ConfirmYesNo(ConfirmationText(Confirmation::Registration, s.directory.spamCheckHost, addresses),
                    ConfirmationCaption(Confirmation::Registration)))
    return 1;
  // Addresses join the cache before the send choice, so an immediate send also carries anything
  // still waiting for the tick.
  for (const auto& ip : addresses) c.cache.Add(ip);
  // In cache mode nothing is sent here and serverSendBusy is never set.
  if (s.sipCache) return RegistrationDone(c, mailId);  // the minute tick sends the cache
  // The guard lives until the function returns, so the flag also covers RegistrationDone.
  SendBusy busy;
  // A failed send answers 1 before anything is marked, counted or moved.
  if (!SendNow(c)) return 1;
  return RegistrationDone(c, mailId);
}

// The two checks below only look addresses up or ask for them to be looked
// at again: they keep their addresses in a list of their own, in the mail's
// order, and never touch RegistrationCache, whose addresses the next send
// reports as spam.
int RequestRegistrationCheck(RegistrationContext& c) {
  const auto& s = CurrentSettings();
  Log(" [SpamCheckListAdd]Start");
  const auto header = Api().Header("");
  if (!header) return 1;
  // Only a mail carrying X-Sparrel-GreyIP can be checked, and one already carrying
  // X-Sparrel-GreyConf is refused.
  if (Api().SpecifiedHeader("X-Sparrel-GreyIP").empty()) return ShowMessage(msg::kCheckNotPossible), 1;
  if (!Api().SpecifiedHeader("X-Sparrel-GreyConf").empty()) return ShowMessage(msg::kCheckAlreadyDone), 1;
  const std::vector<std::string> addresses = CommandAddresses(*header);
  const std::string subject = Api().SpecifiedHeader("Subject", 1024);
  if (addresses.empty()) {
    ShowMessage(NoReceivedIpMessage(NoIpKind::CheckRequest));
    Log(" [SpamCheckListAdd]No IP OK");
    return 1;
  }
  if (!ConfirmYesNo(ConfirmationText(Confirmation::CheckRequest, s.directory.spamCheckHost, addresses, subject),
                    ConfirmationCaption(Confirmation::CheckRequest), DefaultAnswer::No))
    return 1;
  Log(" [SpamCheckListAdd]Check Start");
  const std::string result = SendCheckRequest(c.sender, c.checkRequestHost, addresses, subject);
  Log(" [SpamCheckListAdd]Check End :" + result);
  // On "NG" the error status and dialog show. Without afterSendNoDlg it also shows the failure
  // text and answers 1, leaving the mail unmarked.
  if (ContainsText(result, "NG")) {
    Api().SetMessageText(std::string(msg::kStatusCheckError));
    ShowMessage(msg::kCheckCommError);
    if (!s.afterSendNoDlg) return ShowMessage(RegistrationFailureMessage(result)), 1;
  }
  // Marked only once the request went out, so a failed one can be repeated.
  KxaSetHeader("X-Sparrel-GreyConf", "OK");
  ShowMessage(msg::kCheckThanks);
  Api().SetMessageText(std::string(msg::kStatusCheckDone));
  Log(" [SpamCheckListAdd]OK");
  return 0;
}

int CmdSCheck(RegistrationContext&) {
  const auto& s = CurrentSettings();
  Log(" [SpamSituationCheck]Start");
  const auto header = Api().Header("");
  if (!header) return 1;
  std::vector<std::string> addresses;
  for (const auto& ip : CommandAddresses(*header))
    if (!IsReservedIp(ip)) addresses.push_back(ip);
  if (addresses.empty()) {
    ShowMessage(NoReceivedIpMessage(NoIpKind::SituationCheck));
    Log(" [SpamSituationCheck]No IP OK");
    return 1;
  }
  if (!ConfirmYesNo(ConfirmationText(Confirmation::SituationCheck, s.directory.spamCheckHost, addresses),
                    ConfirmationCaption(Confirmation::SituationCheck), DefaultAnswer::No))
    return 1;
  const std::string url = SituationUrl(s.directory.spamCheckUrl, addresses);
  // A URL built from the settings that is not a web address is logged and never handed to the
  // shell.
  if (!IsWebAddress(url)) {
    Log(" [SpamSituationCheck]Not a web address: " + url);
    return 1;
  }
  platform::ShellOpen(url);
  Log(" [SpamSituationCheck]OK");
  return 0;
}

namespace {
template <class Command>
int WithRunningPlugin(Command command) {
  // The context holds references to this local sender and to the cache, so it is valid only for
  // the command's call.
  RegistrationSender sender = CurrentRegistrationSender();
  RegistrationContext context{sender, RegistrationCache(), CurrentSettings().service.checkRequestHost};
  return command(context);
}
}  // namespace

int CmdSpam() { return WithRunningPlugin([](RegistrationContext& c) { return CmdSpam(c); }); }
int RequestRegistrationCheck() {
  return WithRunningPlugin([](RegistrationContext& c) { return RequestRegistrationCheck(c); });
}
int CmdSCheck() { return WithRunningPlugin([](RegistrationContext& c) { return CmdSCheck(c); }); }

}  // namespace sparrel
