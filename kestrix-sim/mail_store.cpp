#include "kestrix-sim/mail_store.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kestrix-sim/message.hpp"
#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "platform/text_codec.hpp"

namespace kestrix {
namespace {

constexpr const char* kIndexName = "Folder.idx";

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> Components(const std::string& id) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos < id.size()) {
    const auto sep = id.find('\\', pos);
    const std::string part = id.substr(pos, sep == std::string::npos ? std::string::npos : sep - pos);
    if (!part.empty()) parts.push_back(part);
    if (sep == std::string::npos) break;
    pos = sep + 1;
  }
  return parts;
}

bool IsMailboxName(const std::string& component) {
  return component.size() > 3 && Lower(component.substr(component.size() - 3)) == ".mb";
}

bool IsMailFile(const std::string& name) {
  return name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".eml";
}

}  // namespace

MailStore::MailStore(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {
  if (dataFolder_.empty() || dataFolder_.back() != '/') dataFolder_ += '/';
}

std::optional<std::string> MailStore::NormalizeId(const std::string& id) {
  std::string out;
  for (char c : id) {
    if (c == '/') c = '\\';
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  for (const auto& part : Components(out))
    if (part == "." || part == "..") return std::nullopt;
  return out;
}

std::string MailStore::MailboxOf(const std::string& id) {
  const auto parts = Components(NormalizeId(id).value_or(""));
  return parts.empty() ? "" : parts[0] + "\\";
}

std::string MailStore::FolderOfMail(const std::string& mailId) {
  const std::string id = NormalizeId(mailId).value_or("");
  const auto sep = id.rfind('\\');
  return sep == std::string::npos ? "" : id.substr(0, sep + 1);
}

std::string MailStore::FileOfMail(const std::string& mailId) {
  const std::string id = NormalizeId(mailId).value_or("");
  const auto sep = id.rfind('\\');
  return sep == std::string::npos ? id : id.substr(sep + 1);
}

std::string MailStore::FolderPath(const std::string& folderId) const {
  std::string path = dataFolder_;
  for (const auto& part : Components(folderId)) path += part + "/";
  return path;
}

std::optional<std::string> MailStore::EnsureMailbox(const std::string& name, const std::string& address) {
  std::string base = name;
  if (!IsMailboxName(base)) base += ".mb";
  const auto id = NormalizeId(base + "\\");
  if (!id || Components(*id).size() != 1) return std::nullopt;
  const std::string root = FolderPath(*id);
  for (const char* folder : {kInboxName, kTrashName, kOutboxName}) {
    if (!platform::CreateFolders(root + folder)) return std::nullopt;
    if (!platform::FileExists(root + folder + "/" + kIndexName))
      platform::WriteFileAtomic(root + folder + "/" + kIndexName, FormatIndex({}));
  }
  const std::string ini = root + "Mailbox.ini";
  if (!address.empty() || !platform::FileExists(ini))
    platform::WriteProfileString(ini, "Account", "MailAddress", address.empty() ? "user@example.com" : address);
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
  auto parts = Components(*id);
  const bool relative = (!ref.empty() && (ref[0] == '\\' || ref[0] == '/')) || parts.empty() || !IsMailboxName(parts[0]);
  if (aliases && !parts.empty()) {
    std::string& first = parts[relative ? 0 : (parts.size() > 1 ? 1 : 0)];
    const std::string lower = Lower(first);
    if (lower == "inbox") first = kInboxName;
    if (lower == "trash") first = kTrashName;
    if (lower == "outbox") first = kOutboxName;
  }
  std::string folder = relative ? MailboxOf(mailbox) : "";
  if (relative && folder.empty()) return std::nullopt;
  for (const auto& part : parts) folder += part + "\\";
  if (!FolderExists(folder)) {
    if (!create || !platform::CreateFolders(FolderPath(folder))) return std::nullopt;
    platform::WriteFileAtomic(FolderPath(folder) + kIndexName, FormatIndex({}));
  }
  return folder;
}

bool MailStore::FolderExists(const std::string& folderId) const {
  return !Components(folderId).empty() && platform::FolderExists(FolderPath(folderId));
}

std::vector<std::string> MailStore::Folders(const std::string& mailboxId) const {
  std::vector<std::string> out;
  const std::string top = MailboxOf(mailboxId);
  if (top.empty() || !FolderExists(top)) return out;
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
  const auto parts = Components(NormalizeId(folderId).value_or(""));
  if (parts.empty()) return "";
  if (parts.size() == 1) {
    std::string name = parts[0];
    if (IsMailboxName(name)) name.resize(name.size() - 3);
    return "[" + name + "]";
  }
  if (parts.size() == 2) {
    if (parts[1] == kInboxName) return platform::Utf8ToCp932("受信箱");
    if (parts[1] == kTrashName) return platform::Utf8ToCp932("ごみ箱");
    if (parts[1] == kOutboxName) return platform::Utf8ToCp932("送信箱");
  }
  return parts.back();
}

std::vector<IndexEntry> MailStore::ReadIndex(const std::string& folderId) const {
  const std::string folder = FolderPath(folderId);
  auto entries = ParseIndex(platform::ReadFile(folder + kIndexName).value_or(""));
  // Keep the index honest about the folder: entries without their file go,
  // mail files dropped into the folder by hand are added.
  std::erase_if(entries, [&](const IndexEntry& e) { return !platform::FileExists(folder + e.file); });
  for (const auto& name : platform::ListFiles(folder)) {
    if (!IsMailFile(name)) continue;
    if (std::none_of(entries.begin(), entries.end(), [&](const IndexEntry& e) { return e.file == name; }))
      entries.push_back(MakeIndexEntry(name, platform::ReadFile(folder + name).value_or("")));
  }
  return entries;
}

bool MailStore::WriteIndex(const std::string& folderId, const std::vector<IndexEntry>& entries) {
  return platform::WriteFileAtomic(FolderPath(folderId) + kIndexName, FormatIndex(entries));
}

std::vector<IndexEntry> MailStore::Index(const std::string& folderId) const {
  return FolderExists(folderId) ? ReadIndex(folderId) : std::vector<IndexEntry>{};
}

std::vector<std::string> MailStore::MailIds(const std::string& folderId) const {
  std::vector<std::string> ids;
  for (const auto& e : Index(folderId)) ids.push_back(folderId + e.file);
  return ids;
}

std::string MailStore::NextFileName(const std::string& folderId) const {
  unsigned long highest = 0;
  for (const auto& name : platform::ListFiles(FolderPath(folderId))) {
    if (!IsMailFile(name)) continue;
    try {
      highest = std::max(highest, std::stoul(name));
    } catch (...) {
    }
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08lu.eml", highest + 1);
  return buf;
}

std::optional<std::string> MailStore::Add(const std::string& folderId, const std::string& message, int status) {
  if (!FolderExists(folderId)) return std::nullopt;
  auto entries = ReadIndex(folderId);
  const std::string file = NextFileName(folderId);
  if (!platform::WriteFileAtomic(FolderPath(folderId) + file, message)) return std::nullopt;
  IndexEntry entry = MakeIndexEntry(file, message);
  entry.status = status;
  entries.push_back(entry);
  WriteIndex(folderId, entries);
  return folderId + file;
}

std::optional<IndexEntry> MailStore::Entry(const std::string& mailId) const {
  const std::string folder = FolderOfMail(mailId);
  const std::string file = FileOfMail(mailId);
  if (folder.empty() || file.empty() || !FolderExists(folder)) return std::nullopt;
  for (auto& e : ReadIndex(folder))
    if (e.file == file) return e;
  return std::nullopt;
}

std::optional<std::string> MailStore::Source(const std::string& mailId) const {
  if (!Entry(mailId)) return std::nullopt;
  return platform::ReadFile(FolderPath(FolderOfMail(mailId)) + FileOfMail(mailId));
}

bool MailStore::Replace(const std::string& mailId, const std::string& message) {
  const std::string folder = FolderOfMail(mailId);
  const std::string file = FileOfMail(mailId);
  auto entries = ReadIndex(folder);
  auto it = std::find_if(entries.begin(), entries.end(), [&](const IndexEntry& e) { return e.file == file; });
  if (it == entries.end() || !platform::WriteFileAtomic(FolderPath(folder) + file, message)) return false;
  IndexEntry fresh = MakeIndexEntry(file, message);
  fresh.status = it->status;
  fresh.stored = it->stored;
  *it = fresh;
  return WriteIndex(folder, entries);
}

std::optional<std::string> MailStore::Move(const std::string& mailId, const std::string& folderId, bool copy) {
  const auto entry = Entry(mailId);
  const auto source = Source(mailId);
  if (!entry || !source || !FolderExists(folderId)) return std::nullopt;
  const std::string from = FolderOfMail(mailId);
  if (!copy && from == folderId) return NormalizeId(mailId);
  auto newId = Add(folderId, *source, entry->status);
  if (!newId || copy) return newId;
  auto entries = ReadIndex(from);
  std::erase_if(entries, [&](const IndexEntry& e) { return e.file == entry->file; });
  platform::DeleteFile(FolderPath(from) + entry->file);
  WriteIndex(from, entries);
  return newId;
}

std::optional<int> MailStore::Status(const std::string& mailId) const {
  const auto e = Entry(mailId);
  if (!e) return std::nullopt;
  return e->status;
}

bool MailStore::SetStatus(const std::string& mailId, int set, int reset) {
  const std::string folder = FolderOfMail(mailId);
  const std::string file = FileOfMail(mailId);
  if (!FolderExists(folder)) return false;
  auto entries = ReadIndex(folder);
  for (auto& e : entries) {
    if (e.file != file) continue;
    e.status = (e.status & ~reset) | set;
    return WriteIndex(folder, entries);
  }
  return false;
}

}  // namespace kestrix
