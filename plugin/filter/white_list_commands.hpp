// Every way into the white lists: typed entries, the current mail's From/To
// line and sending address, a folder's senders, the address books, the
// recipients of sent mail; and removal and sorting from the dialog. Each
// change is saved at once. Commands answer 0 when they added something and
// 1 when they stopped without a change.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "plugin/filter/white_list.hpp"

namespace sparrel {

// The mail page's edit field and "追加" button; 0 when added (the dialog then
// clears the field).
int AddMailAddressManually(std::string_view fieldText);
// The IP page's address field and "追加" button.
int AddIpAddressManually(std::string_view fieldText);

// The named header of the current mail ("From" or "To"), reduced to its address.
int AddHeaderAddressToWhiteList(const std::string& headerName, bool interactive);
int CmdWhiteListAddMailFrom();
// The senders of every mail in the current folder.
int AddFolderSendersToWhiteList();
// Every address of the mail client's address books; `progress` (optional)
// is told each step (position, maximum) while the files are read.
int AddAddressBookToWhiteList(const std::function<void(int, int)>& progress = {});
// The sending address of the current mail that the block list names, else
// the hop nearest the sender.
int AddSendingIpToWhiteList(bool interactive);
// The To (and with "SendAutoWhiteCc" the Cc and Bcc) recipients of a mail
// being sent; the mail itself is not changed.
void AddRecipientsOnSend(std::string_view messageText);

// Removal of data row `row` (1-based) after a Yes; true when removed.
bool RemoveWhiteListRow(WhiteListKind kind, std::size_t row);
// The mail list's "Sort" button.
void SortMailWhiteList();

}  // namespace sparrel
