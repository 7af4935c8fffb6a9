/*
 * Turns a menu command id into a run of its handler from the command table, behind a chain of
 * state guards. DispatchCommand catches every exception and passes it to the error box.
 * RunDispatch checks the guards, ends any context-menu suppression, maps the id to a Command and
 * lets RunCommand pick a per-command path. Some paths run only while the download button is
 * enabled, some ask first, and exclusive runs hold the commandRunning flag. Each path logs the
 * command's line from a fixed table.
 */
#include "plugin/app/dispatch.hpp"

#include <string>

#include "platform/services.hpp"
#include "plugin/app/command_table.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/error_box.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "plugin/ui/gestures.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

// Pairs a command with the line logged when it is dispatched.
struct CommandInfo {
  Command command;
  const char* logLine;
};

// A command with no entry here gets an empty log line; the unlearn commands reuse the learn
// commands' texts.
constexpr CommandInfo kCommandLog[] = {
    {Command::Statistics, " [CmdProc]Look Up History"},
    {Command::RegisterSpam, " [ComdProc]SpamRegist"},
    {Command::SituationCheck, " [CmdProc]SpamSituationCheck"},
    {Command::Rejudge, " [CmdProc]Judgement Spam"},
    {Command::TestJudge, " [CmdProc]SpamJudge"},
    {Command::SpamLearn, " [CmdProc]Black List Add(Token)"},
    {Command::CleanLearn, " [CmdProc]White List Add(Token)"},
    {Command::SpamUnlearn, " [CmdProc]Black List Add(Token)"},
    {Command::CleanUnlearn, " [CmdProc]White List Add(Token)"},
    {Command::SpamLearnMany, " [CmdProc]Spam List Add(Mail)"},
    {Command::CleanLearnMany, " [CmdProc]White List Add(Mail)"},
    {Command::ExtractUrls, " [CmdProc]SpamURL List"},
    {Command::WhiteTo, " [CmdProc]White List Add(Mail:To)"},
    {Command::WhiteFrom, " [CmdProc]White List Add(Mail:From)"},
    {Command::WhiteIp, " [CmdProc]White List Add(Mail:IP)"},
    {Command::AutoLearn, " [CmdProc]Auto Learn"},
    {Command::HeaderCheck, " [CmdProc]HeaderCheck"},
    {Command::Abuse, " [CmdProc]Abuse Check and SendMail"},
    {Command::SendEtc, " [CmdProc]Sendmail Etc"},
    {Command::SpamCop, " [CmdProc]Sendmail SpamCop"},
    {Command::FolderWhite, " [CmdProc]White List Add(Folder)"},
    {Command::WebCheck, " [CmdProc]WebCheck"},
    {Command::CheckListAdd, " [ComdProc]SpamCheckListAdd"},
};

// Linear search over the table, answering an empty text when c is absent.
const char* LogLineOf(Command c) {
  for (const auto& info : kCommandLog)
    if (info.command == c) return info.logLine;
  return "";
}

int Run(Command c) {
  // TestJudge has no slot of its own: it runs the Bayes check with mode 0, or answers 0 when that
  // handler is unset, as any command with an empty slot does.
  if (c == Command::TestJudge) return Handlers().bayesCheck ? Handlers().bayesCheck(0) : 0;
  auto& handler = Handlers()[c];
  return handler ? handler() : 0;
}

// CommandRunning stays set only while the command runs, even when it fails.
int RunExclusive(Command c) {
  // The flag is set on construction and cleared in the destructor; in this file only PassesGuards
  // reads it, to refuse a second command while one runs.
  struct Guard {
    Guard() { State().flags.commandRunning = true; }
    ~Guard() { State().flags.commandRunning = false; }
  } guard;
  return Run(c);
}

bool DownloadButtonEnabled() { return State().downloadButtonEnabled; }

// False when a command must stop before it is looked up.
bool PassesGuards() {
  auto& flags = State().flags;
  // Each check logs its own busy text and stops, so the order decides which text is logged when
  // several hold.
  if (flags.startupInProgress) return Log(" [CmdProc]Not Start..."), false;
  if (BlockListLockHeld()) return Log(" [CmdProc]Busy..."), false;
  if (flags.retrievalInProgress) return Log(" [CmdProc]Busy2..."), false;
  if (flags.commandRunning) return Log(" [CmdProc]Busy3..."), false;
  // A request of the list service waits for its reply (messages are pumped
  // meanwhile): a command now would fail its own requests, and a failed
  // version check would end the service for the run.
  if (HttpClient().RequestRunning()) return Log(" [CmdProc]Busy..."), false;
  // While the list server's host is unknown and the service is not yet marked unavailable, a
  // download runs first as a version check; without a network connection the command is refused
  // with a box instead.
  if (!flags.serviceUnavailable && !CurrentSettings().directory.ListServerHostKnown()) {
    if (!platform::network().Connected()) {
      platform::ui().Beep(platform::Sound::Error);
      platform::ui().ShowMessageBox(std::string(msg::kConnectFirst), "Sparrel", platform::Icon::Error,
                                platform::Buttons::Ok);
      return false;
    }
    // The flag never stays set: every later download would skip its build.
    struct VersionCheck {
      ProcessFlags& flags;
      ~VersionCheck() { flags.versionCheckRequested = false; }
    } check{flags};
    // Set just before the download so it runs as a version check; the destructor of check clears
    // it on return or on an exception.
    flags.versionCheckRequested = true;
    if (Handlers().downloadBlockList) Handlers().downloadBlockList();
  }
  // Checked after the download, which may itself have marked the service unavailable.
  if (flags.serviceUnavailable) {
    Log(" [CmdProc]Not Service Check");
    platform::ui().Beep(platform::Sound::Error);
    platform::ui().ShowMessageBox(std::string(msg::kNotAvailable), "Sparrel", platform::Icon::Error, platform::Buttons::Ok);
    return false;
  }
  return true;
}

void AskThenRun(Command c, std::string_view question, std::string_view caption) {
  Log(LogLineOf(c));
  // The log line is written even when a disabled download button stops the command before the
  // question.
  if (!DownloadButtonEnabled()) return;
  const auto answer = platform::ui().ShowMessageBox(std::string(question), std::string(caption), platform::Icon::Question,
                                                platform::Buttons::YesNo);
  // Only a Yes answer runs the command, exclusively; No ends it without a log line.
  if (answer == platform::Answer::Yes) RunExclusive(c);
}

// A mailbox's top folder or a trash folder has no senders to add.
bool FolderAcceptsSenderAdd() {
  const std::string name = Api().FolderDisplayName(Api().CurrentFolder());
  // A name whose first ']' is its last character, e.g. "[Box]", is taken as a top folder;
  // "[Box]Inbox" passes.
  const auto bracket = name.find(']');
  if (bracket != std::string::npos && name.size() == bracket + 1) return false;
  return name.find(msg::kTrashName) == std::string::npos;
}

void RunCommand(Command c) {
  switch (c) {
    case Command::RegisterSpam:
    case Command::CheckListAdd:
      Log(LogLineOf(c));
      // These two also need the server-send path idle; otherwise both busy lines are logged and
      // nothing runs.
      if (DownloadButtonEnabled() && !State().flags.serverSendBusy) {
        RunExclusive(c);
      } else {
        Log(std::string(LogLineOf(c)) + " Busy...");
        Log(" [CmdProc]End...");
      }
      return;
    case Command::SpamLearnMany: return AskThenRun(c, msg::kAskSpamLearnMany, msg::kCaptionSpamLearnMany);
    case Command::CleanLearnMany: return AskThenRun(c, msg::kAskCleanLearnMany, msg::kCaptionCleanLearnMany);
    case Command::ExtractUrls: return AskThenRun(c, msg::kAskExtractUrls, msg::kCaptionExtractUrls);
    case Command::SpamUnlearn:
    case Command::CleanUnlearn:
      Log(LogLineOf(c));
      // A result of 100 from the unlearn handler shows the kJapaneseMailExcluded box; these run
      // without the exclusive flag.
      if (DownloadButtonEnabled() && Run(c) == 100)
        platform::ui().ShowMessageBox(std::string(msg::kJapaneseMailExcluded), "Sparrel", platform::Icon::Information,
                                  platform::Buttons::Ok);
      return;
    case Command::WhiteTo:
    case Command::WhiteFrom:
    case Command::WhiteIp:
      Log(LogLineOf(c));
      if (DownloadButtonEnabled()) Run(c);
      return;
    case Command::FolderWhite:
      // Checked before logging, so a refused folder leaves no log line.
      if (!FolderAcceptsSenderAdd()) return;
      Log(LogLineOf(c));
      if (DownloadButtonEnabled()) Run(c);
      return;
    default:
      Log(LogLineOf(c));
      // Every other command runs without the download-button check and without the exclusive flag.
      Run(c);
      return;
  }
}

}  // namespace

void RunDispatch(int commandId) {
  if (!PassesGuards()) return;
  // Suppression ends once the guards pass, before the id is looked up.
  if (ContextMenuSuppressionActive()) EndContextMenuSuppression();
  const auto command = RegisteredCommands().Find(commandId);
  // An id not registered as a command only logs the end line.
  if (!command) {
    Log(" [CmdProc]End...");
    return;
  }
  RunCommand(*command);
}

void KX_CALL DispatchCommand(KXHANDLE, int commandId) {
  try {
    // No exception leaves toward the host; the error box gets the message and the dispatcher's own
    // address.
    RunDispatch(commandId);
  } catch (const std::exception& e) {
    HandleUncaughtError(e.what(), reinterpret_cast<const void*>(&RunDispatch));
  } catch (...) {
    HandleUncaughtError("Unknown error", reinterpret_cast<const void*>(&RunDispatch));
  }
}

}  // namespace sparrel
