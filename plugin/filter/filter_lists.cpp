/*
 * Loads, checks and saves the process-wide filter lists from files in the plug-in folder. Each
 * white list keeps a file state: NotRead, Read or Unreadable. EnsureWhiteListRead reads the file
 * lazily. SaveWhiteList writes only a list in the Read state, so a file that could not be read is
 * never replaced by an empty list. The TLD entries come from embedded text and only their ticks
 * come from a file.
 */
#include "plugin/filter/filter_lists.hpp"

#include <optional>

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_object.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/filter/dialogs.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

// Every caller shares the one set held by the current process object.
FilterListSet& FilterLists() { return ProcessObject<FilterListSet>::Current(); }

namespace {
// No separator is inserted, so pluginFolder must already end in one.
std::string PluginFile(std::string_view name) { return State().pluginFolder + std::string(name); }

std::string_view LogName(WhiteListKind kind) { return kind == WhiteListKind::Mail ? "MailWhiteList" : "IPWhiteList"; }

// Returns the Count read, or nothing without a ticks file.
std::optional<long long> ReadTldTicks() {
  const std::string path = PluginFile(kTldTicksFile);
  if (!platform::FileExists(path)) return std::nullopt;
  return FilterLists().rejectedTldList.ReadTicks(platform::Profile::Load(path));
}
}  // namespace

void LoadUrlBlockList() {
  const std::string path = PluginFile(kUrlBlockListFile);
  if (!platform::FileExists(path)) return;
  // A file that exists but cannot be read loads as empty text.
  FilterLists().urlBlockList.Load(platform::ReadFile(path).value_or(""));
}

void LogUrlBlockListFound() {
  if (!FilterLists().urlBlockList.Empty()) Log(" [Start]Found URLBList! in " + PluginFile(kUrlBlockListFile));
}

void LoadRejectedTldList() {
  FilterLists().rejectedTldList.LoadEntries(msg::kTLD);
  Log(" [Start]RES 2 Read OK");
  if (const auto count = ReadTldTicks()) Log(" [Start]TLD Count " + std::to_string(*count));
}

void ReloadTldTicksForDialog() {
  // The count is discarded; when the ticks file is missing, ReadTicks is not called and the list's
  // ticks stay as they were.
  ReadTldTicks();
  Log(" [WindowShow]TLDLoaded");
}

bool SaveRejectedTldTicks() {
  const auto& tld = FilterLists().rejectedTldList;
  // An empty list writes nothing and reports success, leaving any existing ticks file untouched.
  if (tld.Size() == 0) return true;
  // One read and one write; a ticks file that cannot be read is not replaced.
  return platform::ChangeProfile(PluginFile(kTldTicksFile), [&](platform::Profile& file) { tld.WriteTicks(file); });
}

namespace {
// The list from its file: a missing or empty file is the empty list.
void ReadWhiteListFile(WhiteList& list) {
  const std::string path = PluginFile(list.FileName());
  list.Clear();
  // The list is cleared and marked Read before the path check, so a missing file yields an empty
  // list that counts as read.
  list.fileState = WhiteList::FileState::Read;
  if (platform::PathAbsent(path)) return;
  const auto text = platform::ReadFile(path);
  if (!text) {
    list.fileState = WhiteList::FileState::Unreadable;
    Log(" [WhiteList]Read Error! " + path);
    ShowMessage(std::string(msg::kWlUnreadableBefore) + path + std::string(msg::kWlUnreadableAfter));
    return;
  }
  list.LoadFileText(*text);
}
}  // namespace

void LoadWhiteListOnStart(WhiteListKind kind) {
  WhiteList& list = FilterLists().WhiteListOf(kind);
  // Existence is taken before the read because ReadWhiteListFile does not report absence; the
  // table is shown only for an existing file with entries.
  const bool exists = !platform::PathAbsent(PluginFile(list.FileName()));
  ReadWhiteListFile(list);
  list.visible = exists && !list.IsEmpty();
  if (!exists) {
    Log(" [Start]" + std::string(LogName(kind)) + " is Nothing...");
    return;
  }
  // An unreadable file logs nothing more here, since the read already logged and showed its error.
  if (list.fileState == WhiteList::FileState::Read) Log(" [Start]" + std::string(LogName(kind)) + " Loaded OK");
}

bool EnsureWhiteListRead(WhiteList& list) {
  // Only NotRead triggers a read, so an unreadable file is reported once and stays Unreadable.
  if (list.fileState == WhiteList::FileState::NotRead) ReadWhiteListFile(list);
  return list.fileState == WhiteList::FileState::Read;
}

void RefreshWhiteListsForDialog() {
  for (auto kind : {WhiteListKind::Mail, WhiteListKind::Ip}) {
    WhiteList& list = FilterLists().WhiteListOf(kind);
    const std::string path = PluginFile(list.FileName());
    const bool exists = platform::FileExists(path);
    const bool empty = exists && platform::FileSize(path).value_or(0) == 0;
    if (empty) platform::RemoveFile(path);
    // Only visibility changes here; the list's entries and file state stay as they were.
    list.visible = exists && !empty;
  }
  Log(" [WindowShow]WhiteListLoaded");
}

bool SaveWhiteList(const WhiteList& list) {
  if (list.fileState != WhiteList::FileState::Read) return false;
  // An empty list leaves a zero-size file, which RefreshWhiteListsForDialog deletes the next time
  // the dialog opens.
  return platform::WriteFileAtomic(PluginFile(list.FileName()), list.IsEmpty() ? std::string() : list.ToFileText());
}

// Forwards the lookup to the URL block list of the shared set.
bool IsUrlBlocked(std::string_view host) { return FilterLists().urlBlockList.Contains(host); }

}  // namespace sparrel
