// The mail client's data folder on disk: one folder per mailbox ("NAME.mb/"
// with "Mailbox.ini"), mail folders below it ("!!!!Inbox", "!Trash",
// "!!!!Outbox" and the user's own, nested as deep as wanted), one file per
// mail and a Folder.idx per folder (folder_index.hpp).
//
// IDs are host texts (CP932) in the Windows style. A folder ID is the
// folder's path below the data folder with '\' separators and a trailing
// '\' ("Main.mb\!!!!Inbox\"); a mailbox's ID is that of its top folder
// ("Main.mb\"); a mail ID is its folder ID followed by its file name
// ("Main.mb\!!!!Inbox\00000001.eml"). '/' is accepted wherever '\' is.
// Folder names on disk are the ID's bytes, as on Windows, so a plug-in that
// builds a path from the data folder and an ID finds the file.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestrix-sim/folder_index.hpp"

namespace kestrix {

inline constexpr const char* kInboxName = "!!!!Inbox";
inline constexpr const char* kTrashName = "!Trash";
inline constexpr const char* kOutboxName = "!!!!Outbox";

class MailStore final {
 public:
  explicit MailStore(std::string dataFolder);  // ends in '/'
  MailStore(const MailStore&) = delete;
  MailStore& operator=(const MailStore&) = delete;

  const std::string& DataFolder() const { return dataFolder_; }

  // Creates the mailbox with its three folders when missing; writes the
  // address to Mailbox.ini when given or when the file is new. Returns its ID.
  std::optional<std::string> EnsureMailbox(const std::string& name, const std::string& address);
  // Whether the mailbox of that name ("Main" or "Main.mb") is on disk.
  bool HasMailbox(const std::string& name) const;
  std::vector<std::string> Mailboxes() const;  // IDs, sorted
  static std::string MailboxOf(const std::string& id);  // "Main.mb\" of any ID below it

  // A folder reference as plug-ins and users give it: a full folder ID, or a
  // path relative to `mailbox` (a leading '\' or none: "\!Trash\", "Spam").
  // With `aliases`, "inbox", "trash" and "outbox" name the special folders.
  // Nothing for references that leave the data folder; `create` makes a missing folder.
  std::optional<std::string> ResolveFolder(const std::string& ref, const std::string& mailbox, bool aliases,
                                           bool create);
  bool FolderExists(const std::string& folderId) const;
  std::vector<std::string> Folders(const std::string& mailboxId) const;  // the top folder first, then depth-first
  std::string DisplayName(const std::string& folderId) const;         // CP932
  std::string FolderPath(const std::string& folderId) const;          // native, ends in '/'

  // Mails. A mail ID that names no stored mail gives nothing / false.
  std::vector<IndexEntry> Index(const std::string& folderId) const;
  std::vector<std::string> MailIds(const std::string& folderId) const;
  std::optional<std::string> Add(const std::string& folderId, const std::string& message, int status = 0);
  std::optional<std::string> Source(const std::string& mailId) const;
  bool Replace(const std::string& mailId, const std::string& message);
  // Moves (or copies) a mail into another folder; returns its new ID.
  std::optional<std::string> Move(const std::string& mailId, const std::string& folderId, bool copy);
  std::optional<int> Status(const std::string& mailId) const;
  bool SetStatus(const std::string& mailId, int set, int reset);
  std::optional<IndexEntry> Entry(const std::string& mailId) const;

  static std::string FolderOfMail(const std::string& mailId);  // up to and with the last '\'
  static std::string FileOfMail(const std::string& mailId);
  // '/' becomes '\', repeated separators collapse, a leading one goes;
  // nothing when a component is "." or "..".
  static std::optional<std::string> NormalizeId(const std::string& id);

 private:
  // A folder's index as read once in this run; every change is written
  // through (a new mail is appended, other changes rewrite the file), so
  // Folder.idx on disk is current whenever a plug-in reads it.
  struct FolderState {
    std::vector<IndexEntry> entries;
    unsigned long highest = 0;  // the highest mail file number in the folder
  };
  // "NAME.mb\" of a mailbox name given with or without ".mb"; nothing for a path.
  static std::optional<std::string> MailboxId(const std::string& name);
  FolderState& Load(const std::string& folderId) const;
  bool WriteIndex(const std::string& folderId);
  IndexEntry* Find(const std::string& mailId) const;
  std::string dataFolder_;
  mutable std::map<std::string, FolderState> folders_;
};

}  // namespace kestrix
