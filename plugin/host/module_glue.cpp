#include "plugin/host/module_glue.hpp"

#include "platform/files.hpp"
#include "plugin/core/commands.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/menus.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/filter/block_list_lock.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/url_extract_command.hpp"
#include "plugin/filter/white_list_commands.hpp"

namespace sparrel {
namespace {

// The white-list module reaches the master block list through this binding.
void BindMasterBlockList() {
  MasterBlockListAccess access;
  access.heldByPlugin = [] { return BlockListLockHeld(); };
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
  access.contains = [](std::uint32_t ip) { return BlockLists().lock && BlockLists().lock->IndexOf(ip) >= 0; };
  SetMasterBlockListAccess(std::move(access));
}

// Turns a mail's source into the analysed text the URL extraction reads.
std::string DecodeMail(const std::string& source) { return source; }

void InstallCommandHandlers() {
  auto& h = Handlers();
  h[Command::Statistics] = [] { return IsServiceReady(); };
  h[Command::WhiteFrom] = [] { return AddHeaderAddressToWhiteList("From", true); };
  h[Command::WhiteTo] = [] { return AddHeaderAddressToWhiteList("To", true); };
  h[Command::WhiteIp] = [] { return AddSendingIpToWhiteList(true); };
  h[Command::FolderWhite] = [] { return AddFolderSendersToWhiteList(); };
  h[Command::ExtractUrls] = [] { return ExtractUrlsCommand(DecodeMail); };
}

}  // namespace

void CreateModuleObjects() {
  CreateFilterLists();
  BindMasterBlockList();
  InstallCommandHandlers();
}

void LoadUrlBlockListAtStart() { LoadUrlBlockList(); }
bool UrlBlockListEmpty() { return FilterLists().urlBlockList.Empty(); }

void LoadTokenDatabasesAtStart() {}

void LoadResourcesAtStart() {
  Log(" [Start]RES 1 Read OK");
  LoadRejectedTldList();
}

void LoadMailWhiteListAtStart() { LoadWhiteListOnStart(WhiteListKind::Mail); }
void LoadIpWhiteListAtStart() { LoadWhiteListOnStart(WhiteListKind::Ip); }

void BuildBlockListFromFiles() {}

int DownloadBlockList() { return 0; }

void FreeModuleObject(int index) {
  auto& tables = BlockLists();
  switch (index) {
    case 0: FreeUrlBlockList(); break;
    case 6: tables.baseBlockList.clear(); break;
    case 7: tables.snapshot.clear(); break;
    case 9: FreeFilterLists(); break;
    default: break;
  }
}

void SaveLearnedSpam() {}

void WriteTldTicks() { SaveRejectedTldTicks(); }

void SendMailHook(const std::string& message) { AddRecipientsOnSend(message); }

}  // namespace sparrel
