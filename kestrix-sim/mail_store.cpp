/*
 * Keeps MailStore's mails as files under the data folder. IDs are normalized texts with '\'
 * separators, and FolderPath maps them to native paths. Load reads each folder's Folder.idx once
 * into folders_ and reconciles it with the files there. After that, every change updates the
 * cached entries and writes the index back, either by appending one line or by rewriting it. Find
 * returns a pointer into that cache, so edits made through it reach disk on the next WriteIndex.
 */
#include "kestrix-sim/text.hpp"
#include "kestrix-sim/mail_store.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "kestrix-sim/message.hpp"
#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "platform/text_codec.hpp"

namespace kestrix {
namespace {

constexpr const char* kIndexName = "Folder.idx";

// Case-insensitive, and the name must be longer than the suffix: "Main.MB" qualifies, ".mb" does
// not.
bool IsMailboxName(const std::string& component) {
  return component.size() > 3 && Lower(component.substr(component.size() - 3)) == ".mb";
}

bool IsMailFile(const std::string& name) {
  return name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".eml";
}

}  // namespace

// The mail client's data folder text ends in its separator and uses no other
// (a backslash throughout on Windows): the plug-ins build paths on it.
MailStore::MailStore(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {
  // With '\' as the separator, "C:/data" becomes "C:\data\"; an empty text becomes just the
  // separator.
  std::replace(dataFolder_.begin(), dataFolder_.end(), '/', platform::kSeparator);
  if (dataFolder_.empty() || dataFolder_.back() != platform::kSeparator) dataFolder_ += platform::kSeparator;
}

// "/Main.mb//Spam/" becomes "Main.mb\Spam\": a separator is skipped when nothing or another
// separator precedes it.
std::optional<std::string> MailStore::NormalizeId(const std::string& id) {
  std::string out;
  for (char c : id) {
    if (c == '/') c = '\\';
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  for (const auto& part : SplitNonEmpty(out, "\\"))
    if (part == "." || part == "..") return std::nullopt;
  return out;
}

std::string MailStore::MailboxOf(const std::string& id) {
  // An ID that fails to normalize yields "".
  const auto parts = SplitNonEmpty(NormalizeId(id).value_or(""), "\\");
  return parts.empty() ? "" : parts[0] + "\\";
}

std::string MailStore::FolderOfMail(const std::string& mailId) {
  const std::string id = NormalizeId(mailId).value_or("");
  const auto sep = id.rfind('\\');
  // "Main.mb\!!!!Inbox\00000001.eml" gives "Main.mb\!!!!Inbox\"; an ID without '\' gives "".
  return sep == std::string::npos ? "" : id.substr(0, sep + 1);
}

std::string MailStore::FileOfMail(const std::string& mailId) {
  const std::string id = NormalizeId(mailId).value_or("");
  const auto sep = id.rfind('\\');
  // The same ID gives "00000001.eml"; without '\', the whole ID.
  return sep == std::string::npos ? id : id.substr(sep + 1);
}

std::string MailStore::FolderPath(const std::string& folderId) const {
  std::string path = dataFolder_;
  // An empty folder ID yields the data folder itself.
  for (const auto& part : SplitNonEmpty(folderId, "\\")) path += part + platform::kSeparator;
  return path;
}

std::optional<std::string> MailStore::MailboxId(const std::string& name) {
  std::string base = name;
  // "Main" becomes "Main.mb\"; a name with a separator, such as "a\b", has two components and is
  // refused.
  if (!IsMailboxName(base)) base += ".mb";
  const auto id = NormalizeId(base + "\\");
  if (!id || SplitNonEmpty(*id, "\\").size() != 1) return std::nullopt;
  return id;
}

bool MailStore::HasMailbox(const std::string& name) const {
  const auto id = MailboxId(name);
  return id && platform::FolderExists(FolderPath(*id));
}

std::optional<std::string> MailStore::EnsureMailbox(const std::string& name, const std::string& address) {
  const auto id = MailboxId(name);
  if (!id) return std::nullopt;
  const std::string root = FolderPath(*id);
  // Folders and empty indexes are created only when missing, so calling this again keeps existing
  // mails.
  for (const char* folder : {kInboxName, kTrashName, kOutboxName}) {
    if (!platform::CreateFolders(root + folder)) return std::nullopt;
    if (!platform::FileExists(root + folder + "/" + kIndexName))
      platform::WriteFileAtomic(root + folder + "/" + kIndexName, FormatIndex({}));
  }
  const std::string ini = root + "Mailbox.ini";
  // An existing Mailbox.ini is left alone unless an address is given; a new one gets a default
  // address.
  if (!address.empty() || !platform::FileExists(ini))
    platform::WriteProfileValue(ini, "Account", "MailAddress", address.empty() ? "user@example.com" : address);
  return *id;
}

std::vector<std::string> MailStore::Mailboxes() const {
  std::vector<std::string> ids;
  for (const auto& name : platform::ListSubFolders(dataFolder_))
    if (IsMailboxName(name)) ids.push_back(name + "\\");
  return ids;
}

std::optional<std::string> MailStore::ResolveFolder(const std::string& ref, const std::string& mailbox, bool aliases,
                                                    bool create) {
  auto id = NormalizeId(ref);
  if (!id) return std::nullopt;
  auto parts = SplitNonEmpty(*id, "\\");
  // "Spam" is relative because its first part is not a mailbox name, and "\!Trash\" is relative
  // because of its leading separator. "Main.mb\Spam" is absolute.
  const bool relative = (!ref.empty() && (ref[0] == '\\' || ref[0] == '/')) || parts.empty() || !IsMailboxName(parts[0]);
  if (aliases && !parts.empty()) {
    // The alias applies to the first component below the mailbox: "trash" becomes "!Trash", and
    // "Main.mb\INBOX" becomes "Main.mb\!!!!Inbox".
    std::string& first = parts[relative ? 0 : (parts.size() > 1 ? 1 : 0)];
    const std::string lower = Lower(first);
    if (lower == "inbox") first = kInboxName;
    if (lower == "trash") first = kTrashName;
    if (lower == "outbox") first = kOutboxName;
  }
  // A relative reference needs a mailbox to hang from; an absolute one needs its mailbox on disk
  // already, so `create` never makes a mailbox.
  std::string folder = relative ? MailboxOf(mailbox) : "";
  if (relative && folder.empty()) return std::nullopt;
  if (!relative && !FolderExists(parts[0] + "\\")) return std::nullopt;  // folders only in existing mailboxes
  for (const auto& part : parts) folder += part + "\\";
  if (!FolderExists(folder)) {
    // A created folder gets an empty index right away.
    if (!create || !platform::CreateFolders(FolderPath(folder))) return std::nullopt;
    platform::WriteFileAtomic(FolderPath(folder) + kIndexName, FormatIndex({}));
  }
  return folder;
}

bool MailStore::FolderExists(const std::string& folderId) const {
  // An ID without components is never a folder, so the data folder itself does not count.
  return !SplitNonEmpty(folderId, "\\").empty() && platform::FolderExists(FolderPath(folderId));
}

std::vector<std::string> MailStore::Folders(const std::string& mailboxId) const {
  std::vector<std::string> out;
  const std::string top = MailboxOf(mailboxId);
  if (top.empty() || !FolderExists(top)) return out;
  // Children are pushed in reverse, so they pop in listing order: with subfolders A and B, all of
  // A's folders come out before B.
  std::vector<std::string> stack{top};
  while (!stack.empty()) {
    const std::string folder = stack.back();
    stack.pop_back();
    out.push_back(folder);
    auto subs = platform::ListSubFolders(FolderPath(folder));
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) stack.push_back(folder + *it + "\\");
  }
  return out;
}

std::string MailStore::DisplayName(const std::string& folderId) const {
  const auto parts = SplitNonEmpty(NormalizeId(folderId).value_or(""), "\\");
  if (parts.empty()) return "";
  if (parts.size() == 1) {
    std::string name = parts[0];
    // "Main.mb\" shows as "[Main]".
    if (IsMailboxName(name)) name.resize(name.size() - 3);
    return "[" + name + "]";
  }
  if (parts.size() == 2) {
    // The three special folders get fixed CP932 display names only directly below a mailbox;
    // deeper folders show their last component.
    if (parts[1] == kInboxName) return platform::Utf8ToCp932("受信箱");
    if (parts[1] == kTrashName) return platform::Utf8ToCp932("ごみ箱");
    if (parts[1] == kOutboxName) return platform::Utf8ToCp932("送信箱");
  }
  return parts.back();
}

// Cached states live in a std::map, so the returned reference stays valid while other folders are
// loaded.
MailStore::FolderState& MailStore::Load(const std::string& folderId) const {
  auto it = folders_.find(folderId);
  if (it != folders_.end()) return it->second;
  FolderState& state = folders_[folderId];
  const std::string folder = FolderPath(folderId);
  const auto text = platform::ReadFile(folder + kIndexName);
  state.entries = ParseIndex(text.value_or(""));
  // Keep the index honest about the folder: entries without their file go,
  // mail files dropped into the folder by hand are added.
  const auto files = platform::ListFiles(folder);
  const std::set<std::string> present(files.begin(), files.end());
  const std::size_t before = state.entries.size();
  // Entries whose file is gone are dropped.
  std::erase_if(state.entries, [&](const IndexEntry& e) { return !present.count(e.file); });
  bool changed = before != state.entries.size();
  std::set<std::string> indexed;
  for (const auto& e : state.entries) indexed.insert(e.file);
  for (const auto& name : files) {
    if (!IsMailFile(name)) continue;
    try {
      // stoul reads the leading digits: "00000007.eml" gives 7. Names without leading digits throw
      // and are ignored. Indexed and unindexed files both count toward `highest`.
      state.highest = std::max(state.highest, std::stoul(name));
    } catch (...) {
    }
    if (indexed.count(name)) continue;
    // Files not in the index get an entry built from their content.
    state.entries.push_back(MakeIndexEntry(name, platform::ReadFile(folder + name).value_or("")));
    changed = true;
  }
  // The index is rewritten only when it changed and already existed; a folder without Folder.idx
  // gets one on its first Add.
  if (changed && text) platform::WriteFileAtomic(folder + kIndexName, FormatIndex(state.entries));
  return state;
}

bool MailStore::WriteIndex(const std::string& folderId) {
  return platform::WriteFileAtomic(FolderPath(folderId) + kIndexName, FormatIndex(Load(folderId).entries));
}

IndexEntry* MailStore::Find(const std::string& mailId) const {
  const std::string folder = FolderOfMail(mailId);
  const std::string file = FileOfMail(mailId);
  // Checking the folder first keeps Load from caching a state for a folder that does not exist.
  if (folder.empty() || file.empty() || !FolderExists(folder)) return nullptr;
  for (auto& e : Load(folder).entries)
    if (e.file == file) return &e;
  return nullptr;
}

std::vector<IndexEntry> MailStore::Index(const std::string& folderId) const {
  return FolderExists(folderId) ? Load(folderId).entries : std::vector<IndexEntry>{};
}

std::vector<std::string> MailStore::MailIds(const std::string& folderId) const {
  std::vector<std::string> ids;
  if (!FolderExists(folderId)) return ids;
  for (const auto& e : Load(folderId).entries) ids.push_back(folderId + e.file);
  return ids;
}

std::optional<std::string> MailStore::Add(const std::string& folderId, const std::string& message, int status) {
  if (!FolderExists(folderId)) return std::nullopt;
  FolderState& state = Load(folderId);
  char file[32];
  // With highest 7, the new file is "00000008.eml"; numbers past eight digits simply grow wider.
  std::snprintf(file, sizeof file, "%08lu.eml", state.highest + 1);
  const std::string folder = FolderPath(folderId);
  if (!platform::WriteFileAtomic(folder + file, message)) return std::nullopt;
  // The counter rises only after the write succeeds, so a failed write reuses the number.
  ++state.highest;
  IndexEntry entry = MakeIndexEntry(file, message);
  entry.status = status;
  state.entries.push_back(entry);
  // With an existing index only the new line is appended; otherwise the whole index is written.
  if (!platform::FileExists(folder + kIndexName))
    WriteIndex(folderId);
  else
    platform::AppendFile(folder + kIndexName, FormatIndexLine(entry));
  // The ID is built from `folderId` exactly as passed.
  return folderId + file;
}

std::optional<IndexEntry> MailStore::Entry(const std::string& mailId) const {
  const auto id = NormalizeId(mailId);
  const IndexEntry* e = id ? Find(*id) : nullptr;
  if (!e) return std::nullopt;
  return *e;
}

std::optional<std::string> MailStore::Source(const std::string& mailId) const {
  const auto id = NormalizeId(mailId);
  if (!id || !Find(*id)) return std::nullopt;
  // The file is read from disk on every call; Find only checks that the mail is indexed.
  return platform::ReadFile(FolderPath(FolderOfMail(*id)) + FileOfMail(*id));
}

bool MailStore::Replace(const std::string& mailId, const std::string& message) {
  const auto id = NormalizeId(mailId);
  IndexEntry* e = id ? Find(*id) : nullptr;
  if (!e || !platform::WriteFileAtomic(FolderPath(FolderOfMail(*id)) + e->file, message)) return false;
  // Fields are rebuilt from the new text, while status and stored carry over from the old entry.
  IndexEntry fresh = MakeIndexEntry(e->file, message);
  fresh.status = e->status;
  fresh.stored = e->stored;
  *e = fresh;
  return WriteIndex(FolderOfMail(*id));
}

std::optional<std::string> MailStore::Move(const std::string& mailId, const std::string& folderId, bool copy) {
  const auto id = NormalizeId(mailId);
  const auto entry = id ? Entry(*id) : std::nullopt;
  const auto source = id ? Source(*id) : std::nullopt;
  if (!entry || !source || !FolderExists(folderId)) return std::nullopt;
  const std::string from = FolderOfMail(*id);
  // A move into the mail's own folder changes nothing and returns the normalized ID.
  if (!copy && from == folderId) return id;
  // The mail gets the next number in the target folder and keeps its status.
  auto newId = Add(folderId, *source, entry->status);
  if (!newId || copy) return newId;
  // The source is removed only after the new copy is stored; a copy leaves it in place.
  std::erase_if(Load(from).entries, [&](const IndexEntry& e) { return e.file == entry->file; });
  platform::RemoveFile(FolderPath(from) + entry->file);
  WriteIndex(from);
  return newId;
}

std::optional<int> MailStore::Status(const std::string& mailId) const {
  const auto e = Entry(mailId);
  if (!e) return std::nullopt;
  return e->status;
}

bool MailStore::SetStatus(const std::string& mailId, int set, int reset) {
  const auto id = NormalizeId(mailId);
  IndexEntry* e = id ? Find(*id) : nullptr;
  if (!e) return false;
  // Bits in `reset` are cleared before bits in `set` are added: status 0110 with set 0001 and
  // reset 0100 gives 0011.
  e->status = (e->status & ~reset) | set;
  return WriteIndex(FolderOfMail(*id));
}

}  // namespace kestrix
