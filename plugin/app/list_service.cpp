/*
 * Wires the block-list build and download to the running plug-in. Store() packages the plug-in
 * folder, the lock, the base list and the registered-count callback, and each entry point returns
 * early when no BlockListLock exists. DownloadBlockList builds a BlockListService over the process
 * settings, flags, HTTP client and a shared random generator. It attaches callbacks that write the
 * settings dialog's lines and open the web site.
 */
#include "plugin/app/list_service.hpp"

#include <optional>
#include <random>

#include "platform/shell.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/listsvc/block_list_download.hpp"
#include "plugin/ui/plugin_forms.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

// One generator for the whole process, seeded once from random_device on first use and shared by
// every download.
std::mt19937& Random() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}

void ShowRegisteredCount(std::size_t count) {
  SettingsModel().SetRegisteredIpText(std::string(msg::kRegisteredIpCount) + std::to_string(count));
}

// The tables of the running plug-in; none in a program without BlockListLock.
std::optional<BlockListStore> Store() {
  auto& tables = BlockLists();
  if (!tables.lock) return std::nullopt;
  return BlockListStore{State().pluginFolder, *tables.lock, tables.baseBlockList, ShowRegisteredCount};
}

}  // namespace

void BuildBlockListFromFiles() {
  const auto store = Store();
  if (!store) return;
  BuildBaseList(*store);
  MergeDiff(*store);
}

bool MasterBlockListEmpty() {
  const auto& tables = BlockLists();
  // False when there is no lock at all, so a program without BlockListLock never reports an empty
  // list.
  return tables.lock && tables.lock->Count() == 0;
}

int DownloadBlockList() {
  const auto store = Store();
  if (!store) return 0;
  auto& state = State();
  BlockListService service{state.settings, state.flags,    HttpClient(), *store,
                           state.settings.service, Random(), state.startTick, ApplyProxySettings,
                           nullptr, nullptr, nullptr};
  service.showLastDownload = [](const std::string& text) { SettingsModel().SetLastDownloadText(text); };
  service.showTeamMessage = [](const std::string& text) { SettingsModel().SetBannerText(text); };
  service.openDownloadPage = [] { platform::ShellOpen(SPARREL_WEB_SITE_URL); };
  return DownloadBlockList(service);
}

}  // namespace sparrel
