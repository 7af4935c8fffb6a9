// The process-wide lists of the filter: the two white lists, the URL block
// list and the rejected top-level domains. Owned by the plug-in's context (a
// process object, plugin/core/process_object.hpp), loaded by the start-up;
// read by the filter, the judge and the commands on the mail client's thread.
#pragma once
#include <string_view>

#include "plugin/filter/tld_list.hpp"
#include "plugin/filter/url_list.hpp"
#include "plugin/filter/white_list.hpp"

namespace sparrel {

struct FilterListSet {
  WhiteList mailWhiteList{WhiteListKind::Mail};
  WhiteList ipWhiteList{WhiteListKind::Ip};
  UrlBlockList urlBlockList;
  RejectedTldList rejectedTldList;

  WhiteList& WhiteListOf(WhiteListKind kind) { return kind == WhiteListKind::Mail ? mailWhiteList : ipWhiteList; }
};

FilterListSet& FilterLists();

// --- Start-up -------------------------------------------------------------
// "Sparrel.ulb" into the URL block list when the file exists.
void LoadUrlBlockList();
// " [Start]Found URLBList! in " + path, when the list is not empty.
void LogUrlBlockListFound();
// The embedded TLD text into the check list (" [Start]RES 2 Read OK"), then
// the ticks of "Sparrel.tld" when it exists (" [Start]TLD Count " + Count).
void LoadRejectedTldList();
// "Sparrel.whi" or "Sparrel.wh2" (" [Start]MailWhiteList Loaded OK" or
// " [Start]MailWhiteList is Nothing...", and the same with "IPWhiteList").
void LoadWhiteListOnStart(WhiteListKind kind);

// --- Settings dialog ------------------------------------------------------
// On opening: a list file of size 0 is deleted and its table hidden; a
// missing file hides its table (" [WindowShow]WhiteListLoaded").
void RefreshWhiteListsForDialog();
// On opening: the ticks of "Sparrel.tld" again (" [WindowShow]TLDLoaded").
void ReloadTldTicksForDialog();
// Apply: writes "Sparrel.tld" (Count and one key per entry); false on a write error.
bool SaveRejectedTldTicks();

// Reads the list's file when the list has not been read yet (the first start
// reads none); true when the list stands for its file. A file that exists but
// cannot be read is logged and shown once, and the list stays unusable.
bool EnsureWhiteListRead(WhiteList& list);
// Rewrites the list's file from its data rows (an empty list: an empty file);
// false on a write error (the old file then stays as it was) and, writing
// nothing, for a list that does not stand for its file.
bool SaveWhiteList(const WhiteList& list);

// Membership of a host name in the URL block list.
bool IsUrlBlocked(std::string_view host);

}  // namespace sparrel
