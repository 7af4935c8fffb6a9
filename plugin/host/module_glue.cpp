/*
 * Wires the classifier, filter lists, block-list lock and white-list commands together at
 * start-up, and frees them by index at shutdown. CreateModuleObjects creates the classifier before
 * filling its hooks and creates the filter lists before giving the white-list module its view of
 * the master block list. It then installs the handlers that route commands to those modules. The
 * remaining functions are thin entry points that the life cycle calls in its own order.
 */
#include "plugin/host/module_glue.hpp"

#include "platform/files.hpp"
#include "plugin/bayes/bayes_check.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/bayes/tokenizer.hpp"
#include "plugin/core/commands.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/menus.hpp"
#include "plugin/core/periodic.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/filter/block_list_lock.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/url_extract_command.hpp"
#include "plugin/filter/white_list_commands.hpp"
#include "plugin/ui/plugin_forms.hpp"

namespace sparrel {
namespace {

// The white-list module reaches the master block list through this binding.
void BindMasterBlockList() {
  MasterBlockListAccess access;
  access.heldByPlugin = [] { return BlockListLockHeld(); };
  // Takes the master lock with argument 1 and turns a LockError into false, so the white-list
  // module can probe the lock without exceptions. A missing lock object also counts as not taken.
  access.tryTake = [] {
    auto& lock = BlockLists().lock;
    if (!lock) return false;
    try {
      lock->Take(1);
      return true;
    } catch (const platform::LockError&) {
      return false;
    }
  };
  access.release = [] {
    if (BlockLists().lock) BlockLists().lock->Release();
  };
  // Without a lock object every address counts as absent; otherwise an IndexOf of -1 or less means
  // not listed.
  access.contains = [](std::uint32_t ip) { return BlockLists().lock && BlockLists().lock->IndexOf(ip) >= 0; };
  SetMasterBlockListAccess(std::move(access));
}

// The classifier reaches the lists, the lock and the statistics through its hooks.
void BindClassifierHooks() {
  auto& hooks = Hooks();
  // List refresh is allowed exactly while the settings dialog's download button is enabled.
  hooks.listRefreshEnabled = [] { return SettingsForm().downloadButtonEnabled; };
  hooks.blockListLockHeld = [] { return BlockListLockHeld(); };
  // Copies the four counter texts into the settings dialog's labels each time the classifier
  // reports a change.
  hooks.countersChanged = [](const CounterLabels& labels) {
    auto& dialog = SettingsForm();
    dialog.spamCountLabel = labels.spamMails;
    dialog.spamTokenLabel = labels.spamTokens;
    dialog.cleanCountLabel = labels.cleanMails;
    dialog.cleanTokenLabel = labels.cleanTokens;
  };
  // The automatic hooks pass false for interactive, while the menu handlers below pass true for
  // the same functions.
  hooks.addSendingIpsToWhiteList = [] { AddSendingIpToWhiteList(false); };
  hooks.addFromToMailWhiteList = [] { AddHeaderAddressToWhiteList("From", false); };
  hooks.addReportCount = [](int row, int n) { AddReportCount(row, n); };
}

void InstallCommandHandlers() {
  auto& h = Handlers();
  h[Command::Statistics] = [] { return IsServiceReady(); };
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
  h[Command::AutoLearn] = [] { return CmdAutoLearn(); };
  // Unlike the fixed handlers, the Bayes check receives its mode from the caller.
  h.bayesCheck = [](int mode) { return CmdBayesCheck(mode); };
  h.downloadBlockList = [] { return DownloadBlockList(); };
}

}  // namespace

void CreateModuleObjects() {
  CreateClassifier();
  BindClassifierHooks();
  CreateFilterLists();
  BindMasterBlockList();
  InstallCommandHandlers();
}

void LoadUrlBlockListAtStart() { LoadUrlBlockList(); }
bool UrlBlockListEmpty() { return FilterLists().urlBlockList.Empty(); }

void LoadResourcesAtStart() {
  LoadStopWordsAtStart();
  LoadRejectedTldList();
}

void LoadMailWhiteListAtStart() { LoadWhiteListOnStart(WhiteListKind::Mail); }
void LoadIpWhiteListAtStart() { LoadWhiteListOnStart(WhiteListKind::Ip); }

void BuildBlockListFromFiles() {}

int DownloadBlockList() { return 0; }

// Indices without a case, such as 4 and 5, fall to default and do nothing.
void FreeModuleObject(int index) {
  auto& tables = BlockLists();
  switch (index) {
    case 0: FreeUrlBlockList(); break;
    case 1: Classifier().spamTokenDb.Clear(); break;
    case 2: Classifier().cleanTokenDb.Clear(); break;
    case 3: Classifier().mailTokenList.clear(); break;
    case 8: FreeClassifier(); break;
    case 6: tables.baseBlockList.clear(); break;
    case 7: tables.snapshot.clear(); break;
    case 9:
      FreeFilterLists();
      RegistrationCache().clear();
      break;
    default: break;
  }
}

void SaveLearnedSpam() {
  SaveSpamTokenDb();
  SaveMailCounts();
}

void SendMailHook(const std::string& message) { AddRecipientsOnSend(message); }

}  // namespace sparrel
