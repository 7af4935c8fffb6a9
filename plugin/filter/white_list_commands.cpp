/*
 * Carries out the white-list commands: manual adds of a mail or IP address, adds from a mail
 * header, a folder's senders, the address books, a mail's sending IP and a sent mail's recipients,
 * plus row removal and sorting. Each begins with ListReady, so it changes only a list that stands
 * for its file, then edits the shared list from FilterLists and saves through SaveWhiteList.
 * Single adds test duplicates case-sensitively with HasAddress. Bulk adds build a set of
 * lower-cased addresses once and insert into it, which also drops repeats within the batch. The IP
 * add reads the master block list under a short lock.
 */
#include "plugin/filter/white_list_commands.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/files.hpp"
#include "platform/message_pump.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/dialogs.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/header_analysis.hpp"
#include "plugin/filter/host_files.hpp"
#include "plugin/filter/sjis.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

WhiteList& MailList() { return FilterLists().mailWhiteList; }
WhiteList& IpList() { return FilterLists().ipWhiteList; }

std::string Quoted(std::string_view text, std::string_view after) {
  return std::string(msg::kWlOpenQuote) + std::string(text) + std::string(after);
}

std::string OwnAddressMessage(std::string_view address) {
  return std::string(msg::kWlOwnAddressBefore) + std::string(address) + std::string(msg::kWlOwnAddressAfter);
}

// Every change works on a list that stands for its file: one the first start
// did not read is read now, and one whose file could not be read is left
// alone (its file is never written over).
bool ListReady(WhiteList& list) {
  // On false the command stops before any change.
  if (EnsureWhiteListRead(list)) return true;
  Log(" [WhiteList]Not Read " + std::string(list.FileName()) + ": no change");
  return false;
}

// Appends (or fills the empty row), shows the table and saves. A failed save
// keeps the row in memory; the next successful save writes it.
void AddRow(WhiteList& list, std::string address, std::string note, bool fillEmptyRow) {
  if (fillEmptyRow) {
    list.FillOrAppend(std::move(address), std::move(note));
  } else {
    list.Append(std::move(address), std::move(note));
  }
  // Any add shows the table, which stays hidden while no list file exists.
  list.visible = true;
  SaveWhiteList(list);
}

// Lower-cased column-1 texts of every row, header row included, for the
// case-insensitive duplicate tests of the bulk adds.
std::unordered_set<std::string> LoweredAddresses(const WhiteList& list) {
  // The header's address-column title is included, so an address spelled like that title counts as
  // listed; the placeholder row adds the empty string.
  std::unordered_set<std::string> set{ToLowerAscii(list.Cells(0)[1])};
  for (const auto& r : list.Rows()) set.insert(ToLowerAscii(r.address));
  return set;
}

// A dotted IPv4 address of four decimal groups up to 255, in its plain form.
std::optional<std::string> ParseIpField(std::string_view text) {
  const std::string t = Trim(text);
  std::uint32_t value = 0;
  std::string plain;
  std::size_t start = 0;
  for (int group = 0; group < 4; ++group) {
    // The first three groups end at a dot and the fourth at the end of the text, so anything after
    // the fourth group fails the digit test.
    const std::size_t dot = group < 3 ? t.find('.', start) : t.size();
    // Each group must have 1 to 3 characters, so "1..2.3" and "1234.0.0.1" are refused.
    if (dot == std::string::npos || dot == start || dot - start > 3) return std::nullopt;
    int n = 0;
    for (std::size_t i = start; i < dot; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      n = n * 10 + (t[i] - '0');
    }
    if (n > 255) return std::nullopt;
    value = (value << 8) | static_cast<std::uint32_t>(n);
    plain += (group ? "." : "") + std::to_string(n);
    start = dot + 1;
  }
  if (value == 0) return std::nullopt;
  return plain;
}

}  // namespace

int AddMailAddressManually(std::string_view fieldText) {
  if (!ListReady(MailList())) return 1;
  const std::string address = Trim(ToHalfWidth(fieldText));
  std::string_view refusal;
  // Refusals are tried in order (2 characters or fewer, a blank, then any of "<>(),"), and only
  // the first one found is shown.
  if (address.size() <= 2) {
    refusal = msg::kWlTooShort;
  } else if (ContainsCharMb(address, ' ')) {
    refusal = msg::kWlHasBlank;
  } else if (address.find_first_of("<>(),") != std::string::npos) {
    refusal = msg::kWlHasSymbol;
  }
  if (!refusal.empty()) {
    ShowMessage(refusal);
    return 1;
  }
  if (IsOwnAddress(address)) {
    ShowMessage(OwnAddressMessage(address));
    return 1;
  }
  // Duplicates are tested case-sensitively here, unlike in the bulk adds.
  if (MailList().HasAddress(address, true)) {
    ShowMessage(Quoted(address, msg::kWlAlreadyListed));
    return 1;
  }
  // Fills the placeholder row of an empty list instead of appending after it.
  AddRow(MailList(), address, std::string(msg::kWlNoteManual), true);
  ShowMessage(Quoted(address, msg::kWlManualAdded));
  Log(" [Manual WhiteListAdd]AddOrg " + std::string(fieldText));
  Log(" [Manual WhiteListAdd]Add(" + std::to_string(MailList().Rows().size()) + ") " + address);
  return 0;
}

int AddIpAddressManually(std::string_view fieldText) {
  if (!ListReady(IpList())) return 1;
  const auto ip = ParseIpField(fieldText);
  if (!ip) {
    ShowMessage(msg::kWlBadIp);
    return 1;
  }
  // The plain form is compared, so an address typed with leading zeros matches its listed plain
  // form.
  if (IpList().HasAddress(*ip, true)) {
    ShowMessage(Quoted(*ip, msg::kWlAlreadyListed));
    return 1;
  }
  // Appends, so an empty IP list keeps its empty first row and the address becomes row 2.
  AddRow(IpList(), *ip, std::string(msg::kWlNoteManual), false);
  ShowMessage(Quoted(*ip, msg::kWlIpAdded));
  return 0;
}

int AddHeaderAddressToWhiteList(const std::string& headerName, bool interactive) {
  if (!ListReady(MailList())) return 1;
  const std::string value = Api().SpecifiedHeader(headerName, 1024);
  Log(" [WhiteListAdd(Mail)] What:" + headerName);
  Log(" [WhiteListAdd(Mail)] Who :" + value);
  const std::string address = ExtractMailAddress(value);
  std::string refusal;
  // The own-address test comes first here, then length, then duplicate; the non-interactive call
  // refuses without a message.
  if (IsOwnAddress(address)) {
    refusal = OwnAddressMessage(address);
  } else if (address.size() <= 2) {
    refusal = msg::kWlTooShort;
  } else if (MailList().HasAddress(address, true)) {
    refusal = Quoted(address, msg::kWlAlreadyListed);
  }
  if (!refusal.empty()) {
    if (interactive) ShowMessage(refusal);
    return 1;
  }
  if (interactive) {
    const std::string question = std::string(msg::kWlConfirmHeaderBefore) + headerName +
                                 std::string(msg::kWlConfirmHeaderMiddle) + address +
                                 std::string(msg::kWlConfirmHeaderAfter);
    if (!ConfirmYesNo(question, msg::kWlConfirmTitle)) return 1;
  }
  // The note is the current mail's trimmed Subject header; the row is appended, not filled in.
  AddRow(MailList(), address, Trim(Api().SpecifiedHeader("Subject", 1024)), false);
  if (interactive) ShowMessage(Quoted(address, msg::kWlMailAdded));
  return 0;
}

int CmdWhiteListAddMailFrom() { return AddHeaderAddressToWhiteList("From", true); }

int AddFolderSendersToWhiteList() {
  if (!ListReady(MailList())) return 1;
  const std::string folderId = Api().CurrentFolder();
  const std::string question = std::string(msg::kWlConfirmFolderBefore) + Api().FolderDisplayName(folderId) +
                               std::string(msg::kWlConfirmFolderAfter);
  if (!ConfirmYesNo(question, msg::kWlConfirmTitle)) return 1;
  Log(" [WhiteListAdd(Folder)] Start");
  const std::string dataFolder = Api().DataFolder();
  // A missing index file reads as empty text.
  const auto index = platform::ReadFile(FolderIndexPath(dataFolder, folderId)).value_or("");
  const auto senders = FolderIndexSenders(index, ReadOwnAddresses(dataFolder));
  if (senders.empty()) {
    Log(" [WhiteListAdd(Folder)] Foler is Empty");
    ShowMessage(msg::kWlFolderEmpty);
    return 1;
  }
  // Inserting into this set both skips listed addresses and drops a sender repeated in the folder,
  // ignoring ASCII case.
  auto listed = LoweredAddresses(MailList());
  for (const auto& sender : senders) {
    Api().SetMessageText(sender.address + std::string(msg::kWlSearching));
    platform::PumpMessages();
    if (!listed.insert(ToLowerAscii(sender.address)).second) continue;
    // Nothing is saved until the loop ends.
    MailList().Append(sender.address, sender.subject);
    MailList().visible = true;
    Log(" [WhiteListAdd(Folder)] " + sender.address + " Add");
  }
  // A failed save is only logged; the done message still shows and 0 is returned.
  if (!SaveWhiteList(MailList())) Log(" [WhiteListAdd(Folder)] Write Error!");
  Log(" [WhiteListAdd(Folder)] AddrAdd");
  ShowMessage(msg::kWlFolderAdded);
  Log(" [WhiteListAdd(Folder)] End");
  return 0;
}

int AddAddressBookToWhiteList(const std::function<void(int, int)>& progress) {
  if (!ListReady(MailList())) return 1;
  if (!ConfirmYesNo(msg::kWlAddrBookConfirm, msg::kWlAddrBookTitle)) return 1;
  const std::string folder = JoinPath(Api().DataFolder(), "AddrBook");
  if (!platform::FolderExists(folder)) {
    ShowMessage(msg::kWlAddrBookListFailed);
    return 1;
  }
  // Every file below the AddrBook folder, subfolders included, is listed; only names ending in
  // ".bab", in any case, are read.
  const auto files = platform::ListFilesRecursive(folder);
  std::vector<std::string> books;
  for (const auto& f : files) {
    if (f.size() >= 4 && EqualsNoCase(std::string_view(f).substr(f.size() - 4), ".bab")) books.push_back(f);
  }
  Log(" [AddrRead]All Files " + std::to_string(files.size()));
  Log(" [AddrRead]bab Files " + std::to_string(books.size()));
  std::map<std::string, std::string> collected;  // lower-cased -> first spelling, in order
  for (std::size_t i = 0; i < books.size(); ++i) {
    // The callback gets the 1-based number of the book about to be read and the book count.
    if (progress) progress(static_cast<int>(i + 1), static_cast<int>(books.size()));
    platform::PumpMessages();
    // try_emplace keeps the first spelling of an address met in several books; the map then walks
    // the addresses in lower-cased order.
    for (auto& a : AddressBookEntries(platform::ReadFile(books[i]).value_or(""))) collected.try_emplace(ToLowerAscii(a), a);
  }
  Log(" [AddrRead]WhiteList add");
  Log(" [AddrRead]AddrListCount is " + std::to_string(collected.size()));
  auto listed = LoweredAddresses(MailList());
  // An address book usually holds the user's own address too; listing it
  // would make nearly every mail white.
  const auto own = ReadOwnAddresses(Api().DataFolder());
  std::size_t appended = 0;
  for (const auto& [lower, address] : collected) {
    // The set insert skips listed addresses, so the appended count covers only new ones.
    if (IsOwnAddress(address, own) || !listed.insert(lower).second) continue;
    // The first new address fills an empty list's placeholder row; later ones append.
    MailList().FillOrAppend(address, std::string(msg::kWlNoteAddressBook));
    ++appended;
  }
  // The table is shown only when something was added, but the list is saved either way.
  if (appended > 0) MailList().visible = true;
  SaveWhiteList(MailList());
  ShowMessage(std::string(msg::kWlAddrBookDoneBefore) + std::to_string(collected.size()) +
              std::string(msg::kWlAddrBookDoneMiddle) + std::to_string(appended) +
              std::string(msg::kWlAddrBookDoneAfter));
  return 0;
}

namespace {

// Holds BlockListLock for one scope when it could be taken within 1 ms.
// Before the lock is made (no start-up) the master list counts as free and
// empty: the IP add then takes the hop nearest the sender.
class MasterListLock {
 public:
  MasterListLock() : lock_(BlockLists().lock.get()) {
    if (!lock_) return;
    try {
      // Waits at most 1 ms; on LockError the lock is marked busy and the destructor releases
      // nothing.
      lock_->Take(1);
    } catch (const platform::LockError&) {
      busy_ = true;
    }
  }
  ~MasterListLock() {
    if (lock_ && !busy_) lock_->Release();
  }
  MasterListLock(const MasterListLock&) = delete;
  MasterListLock& operator=(const MasterListLock&) = delete;
  bool Taken() const { return !busy_; }
  bool Contains(const std::string& ip) const { return lock_ && lock_->IndexOf(IpToNumber(ip)) >= 0; }

 private:
  BlockListLock* lock_;
  bool busy_ = false;
};

std::string LastSubjectLine(const std::vector<std::string>& candidates) {
  std::string subject;
  for (const auto& line : candidates) {
    // The last candidate starting with "Subject:" wins, compared case-sensitively; with none the
    // result is empty.
    if (StartsWith(line, "Subject:")) subject = line;
  }
  return subject;
}

}  // namespace

int AddSendingIpToWhiteList(bool interactive) {
  if (!ListReady(IpList())) return 1;
  if (interactive && !ConfirmYesNo(msg::kWlIpConfirm, msg::kWlConfirmTitle)) return 1;
  Log(" [White List Add(IP)]Start");
  // Candidates come from the whole header of the current mail; an unavailable header reads as
  // empty text.
  const auto candidates = CollectCommandCandidates(Api().Header("").value_or(""));
  const std::string subject = LastSubjectLine(candidates);
  const auto ips = ExtractSendingIps(candidates, IpExtraction::Command);
  if (ips.empty()) {
    if (interactive) ShowMessage(NoReceivedIpMessage(NoIpKind::IpWhiteList));
    Log(" [WhiteList]No Listed OK");
    return 1;
  }
  std::string chosen;
  bool blocked = false;
  {
    // The lock covers only the scan of the master list and is released at the end of this block,
    // before the white list changes; when busy the command gives up without a message.
    MasterListLock lock;
    if (!lock.Taken()) {
      Log(" [WhiteList]Busy...");
      return 1;
    }
    // Searches from the last address, the hop nearest the sender, and stops at the first one found
    // on the master list.
    for (auto it = ips.rbegin(); it != ips.rend() && !blocked; ++it) {
      if (lock.Contains(*it)) {
        chosen = *it;
        blocked = true;
      }
    }
  }
  if (!blocked) chosen = ips.back();  // the hop nearest the sender
  if (IpList().HasAddress(chosen, true)) {
    if (interactive) ShowMessage(Quoted(chosen, msg::kWlAlreadyListed));
    return 1;
  }
  // The note drops the 8-character "Subject:" prefix: "Subject: Hi" gives " Hi", with the blank
  // kept.
  AddRow(IpList(), chosen, subject.size() > 8 ? subject.substr(8) : std::string(), false);
  if (interactive) {
    ShowMessage(blocked ? Quoted(chosen, msg::kWlIpAdded)
                        : std::string(msg::kWlIpNearestBefore) + chosen + std::string(msg::kWlIpAdded));
  }
  return 0;
}

namespace {

constexpr std::size_t kLoggedRestBytes = 200;

// The recipients' text after one address: what follows it, trimmed, less a
// leading part up to a comma that holds no address (such as ">,").
std::string_view RestAfter(std::string_view text, std::string_view address) {
  const auto at = text.find(address);
  if (at == std::string_view::npos) return {};
  std::string_view rest = TrimView(text.substr(at + address.size()));
  const auto comma = FindCharMb(rest, ',');
  if (comma != std::string_view::npos && !ContainsCharMb(rest.substr(0, comma), '@')) rest.remove_prefix(comma + 1);
  return rest;
}

}  // namespace

void AddRecipientsOnSend(std::string_view messageText) {
  const Settings& settings = State().settings;
  // Nothing is added unless sendAutoWhiteTo is exactly "True", combzMode is off and the mail list
  // is ready.
  if (settings.sendAutoWhiteTo != "True" || settings.combzMode || !ListReady(MailList())) return;
  const FilterHeaderScan scan = ScanSentHeader(messageText);
  std::vector<std::string_view> lines{scan.toLine};
  // The Cc and Bcc lines join only when sendAutoWhiteCc is exactly "True".
  if (settings.sendAutoWhiteCc == "True") lines.insert(lines.end(), {scan.ccLine, scan.bccLine});
  std::erase_if(lines, [](std::string_view line) { return line.empty(); });
  std::string recipients;
  // The joined text serves only the log line.
  for (const auto line : lines) recipients += (recipients.empty() ? "" : ", ") + std::string(line);
  Log(" [OnSend]Addr is " + recipients);
  const auto own = ReadOwnAddresses(Api().DataFolder());
  auto listed = LoweredAddresses(MailList());
  const bool logOn = settings.LoggingOn();
  bool added = false;
  // Each line is read on its own: a line without an address (no Cc line,
  // or "To: undisclosed-recipients:;") must not end the reading of the next.
  for (const auto line : lines) {
    for (std::string_view rest = line;;) {
      const std::string address = ExtractMailAddress(rest);
      if (address.empty()) break;
      if (IsOwnAddress(address, own)) {
        Log(" [OnSend]" + address + " is me");
      } else if (address.size() <= 3) {
        Log(" [OnSend]" + address + " is Short");
      } else if (!listed.insert(ToLowerAscii(address)).second) {
        Log(" [OnSend]WhiteMutch is " + address);
      } else {
        // The first new address fills an empty list's placeholder row.
        MailList().FillOrAppend(address, std::string(msg::kWlNoteOnSend));
        MailList().visible = true;
        added = true;
        Log(" [OnSend]AddAddr is " + address);
      }
      // Moves past this address, so the next pass reads the following one in the line.
      rest = RestAfter(rest, address);
      // The rest of a long recipient list would be logged once per address,
      // its square in all: only its start is shown.
      if (logOn) Log(" [OnSend]Buf " + address + " To " + std::string(LeadingBytes(rest, kLoggedRestBytes)));
    }
  }
  // Saved only when something was added; a failed save is only logged.
  if (added && !SaveWhiteList(MailList())) Log(" [OnSend]File Write Error");
}

bool RemoveWhiteListRow(WhiteListKind kind, std::size_t row) {
  WhiteList& list = FilterLists().WhiteListOf(kind);
  // row is the 1-based table row: 0 is the header and is refused, as is any row past the data.
  if (!ListReady(list) || row == 0 || row > list.Rows().size()) return false;
  const bool mail = kind == WhiteListKind::Mail;
  if (mail) Log(" [WhiteListDel(MailAdd)]Start");
  const std::string address = list.Rows()[row - 1].address;
  // Declining leaves the list as it was and returns false.
  if (!ConfirmYesNo(Quoted(address, msg::kWlRemoveConfirm), msg::kWlRemoveTitle)) return false;
  if (mail) Log(" [WhiteListDel(MailAdd)]" + address);
  const std::string path = State().pluginFolder + std::string(list.FileName());
  // With several rows one is removed; removing the only row instead clears the list and hides the
  // table.
  if (list.Rows().size() > 1) {
    list.RemoveRow(row - 1);
    SaveWhiteList(list);
    if (mail) Log(" [WhiteListDel(MailAdd)]Modified " + path);
  } else {
    list.Clear();
    list.visible = false;
    SaveWhiteList(list);  // an empty file
    if (mail) Log(" [WhiteListDel(MailAdd)]Deleted " + path);
  }
  // True once the user confirmed, whether or not the save succeeded.
  return true;
}

void SortMailWhiteList() {
  WhiteList& list = MailList();
  if (!ListReady(list)) return;
  // A first row with a blank address, such as the placeholder kept above appended rows, is not
  // sorted. If it is the only row the list is reset and hidden; otherwise it is removed before
  // sorting.
  if (Trim(list.Rows().front().address).empty()) {
    if (list.Rows().size() == 1) {
      list.Clear();
      list.visible = false;
      SaveWhiteList(list);  // an empty file
      return;
    }
    list.RemoveRow(0);
  }
  list.SortByAddress();
  SaveWhiteList(list);
}

}  // namespace sparrel
