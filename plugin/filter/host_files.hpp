// The mail client's own files that the white lists read: the mailbox
// settings ("NAME.mb/Mailbox.ini", [Account] MailAddress), a folder's index
// ("Folder.idx", one mail per line, fields separated by 0x01: index 3 the
// subject, index 4 the sender) and the address books ("AddrBook/*.bab" with
// "EMAIL;PREF:" lines). Only these parts of the formats are relied on.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sparrel {

// `folder` + `name`, with one separator between them ('\\' or '/' as given).
std::string JoinPath(std::string_view folder, std::string_view name);

// The trimmed, lower-cased addresses of every mailbox of the data folder:
// sub-folders whose lower-cased name holds ".mb" and not ".bak". Mailboxes
// without an address give none.
std::vector<std::string> ReadOwnAddresses(const std::string& dataFolder);
bool IsOwnAddress(std::string_view address, const std::vector<std::string>& ownAddresses);
// The same against the mailboxes of the host's data folder.
bool IsOwnAddress(std::string_view address);

struct FolderSender {
  std::string address;
  std::string subject;
};
// The senders of a folder index worth listing: with an at sign, longer than
// 3 characters, not an own address, each once (ignoring case), in file order.
std::vector<FolderSender> FolderIndexSenders(std::string_view indexText, const std::vector<std::string>& ownAddresses);
std::string FolderIndexPath(const std::string& dataFolder, const std::string& folderId);

// The addresses after "EMAIL;PREF:" on the lines of one address-book file.
std::vector<std::string> AddressBookEntries(std::string_view fileText);

}  // namespace sparrel
