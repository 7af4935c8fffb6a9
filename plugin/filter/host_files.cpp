/*
 * Reads the mail client's own files for the white lists. Mailbox settings give the user's own
 * addresses, which FolderIndexSenders uses to drop own mail from a folder index's senders.
 * Address-book files give plain address lists. Only the one-argument IsOwnAddress reaches the
 * host, and it rereads every mailbox's settings on each call.
 */
#include "plugin/filter/host_files.hpp"

#include <algorithm>
#include <unordered_set>

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/sjis.hpp"
#include "plugin/host/kestrix_api.hpp"

namespace sparrel {

// Adds '/' only when the folder is non-empty and ends in neither separator, and strips every
// leading separator of name: JoinPath("D", "\\x.mb") gives "D/x.mb", and JoinPath("", "/a") gives
// "a".
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
  return path + std::string(name);
}

std::vector<std::string> ReadOwnAddresses(const std::string& dataFolder) {
  std::vector<std::string> own;
  for (const auto& name : platform::ListSubFolders(dataFolder)) {
    const std::string lower = ToLowerAscii(name);
    // The test runs on the lower-cased folder name, so "Work.MB" passes and "Work.mb.bak" is
    // skipped.
    if (lower.find(".mb") == std::string::npos || lower.find(".bak") != std::string::npos) continue;
    const auto profile = platform::Profile::Load(JoinPath(JoinPath(dataFolder, name), "Mailbox.ini"));
    std::string address = ToLowerAscii(Trim(profile.Get("Account", "MailAddress", "")));
    if (!address.empty()) own.push_back(std::move(address));
  }
  return own;
}

bool IsOwnAddress(std::string_view address, const std::vector<std::string>& ownAddresses) {
  // Own addresses are kept trimmed and lower-case, so the key is normalised the same way. An empty
  // key never matches.
  const std::string key = ToLowerAscii(Trim(address));
  return !key.empty() && std::find(ownAddresses.begin(), ownAddresses.end(), key) != ownAddresses.end();
}

bool IsOwnAddress(std::string_view address) { return IsOwnAddress(address, ReadOwnAddresses(Api().DataFolder())); }

namespace {

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const auto sep = line.find('\x01', start);
    // Empty fields are kept so that field indexes stay aligned: "a", 0x01, 0x01, "b" gives "a", ""
    // and "b". A line without 0x01 gives one field.
    fields.push_back(line.substr(start, sep == std::string_view::npos ? sep : sep - start));
    if (sep == std::string_view::npos) return fields;
    start = sep + 1;
  }
}

// The bare address of a sender field: the text between "<" and ">" when
// there is a "<", trimmed, up to its first blank.
std::string SenderAddress(std::string_view field) {
  std::string s = ContainsCharMb(field, '<') ? TextBetween(field, "<", ">") : std::string(field);
  s = Trim(s);
  return s.substr(0, FindCharMb(s, ' '));
}

}  // namespace

std::vector<FolderSender> FolderIndexSenders(std::string_view indexText, const std::vector<std::string>& ownAddresses) {
  std::vector<FolderSender> senders;
  std::unordered_set<std::string> seen;
  for (const auto& line : SplitLines(indexText)) {
    if (line.find('\x01') == std::string::npos) continue;
    const auto fields = Fields(line);
    if (fields.size() < 5) continue;
    std::string address = SenderAddress(fields[4]);
    // An address of 3 bytes such as "a@b" is dropped. Own addresses are rejected before the
    // duplicate test, so they never enter seen.
    if (!ContainsCharMb(address, '@') || address.size() <= 3 || IsOwnAddress(address, ownAddresses)) continue;
    if (!seen.insert(ToLowerAscii(address)).second) continue;
    senders.push_back({std::move(address), std::string(fields[3])});
  }
  return senders;
}

std::string FolderIndexPath(const std::string& dataFolder, const std::string& folderId) {
  return JoinPath(JoinPath(dataFolder, folderId), "Folder.idx");
}

std::vector<std::string> AddressBookEntries(std::string_view fileText) {
  static constexpr std::string_view kMarker = "EMAIL;PREF:";
  std::vector<std::string> addresses;
  for (const auto& line : SplitLines(fileText)) {
    // Only the first marker of a line counts, found anywhere in it and case-sensitively; the rest
    // of the line, trimmed, is the address.
    const auto at = line.find(kMarker);
    if (at == std::string::npos) continue;
    std::string address = Trim(std::string_view(line).substr(at + kMarker.size()));
    if (!address.empty()) addresses.push_back(std::move(address));
  }
  return addresses;
}

}  // namespace sparrel
