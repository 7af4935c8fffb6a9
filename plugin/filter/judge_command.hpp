// The judge command: the block-list, URL-list and classifier tests run
// again over the mails selected in the mail client (mail that arrived
// before a list update, or that the filter passed). Spam among them is
// marked, moved where the user's spam goes and counted for the next
// retrieval end.
//
// Unlike the incoming filter it always tests the block list (against a
// private copy of the master list taken at the start of the run), searches
// every header line for addresses, matches From and To against the mail
// white list, tests the URL list whenever it is not empty and always moves.
#pragma once

namespace sparrel {

// 0 when it ran, 1 when the plug-in's own list update holds the block list.
int JudgeSelectedMails();

}  // namespace sparrel
