// The start-up and shutdown steps that belong to the classifier, the lists
// and the block list: one place where the life cycle reaches those modules.
#pragma once
#include <string>

namespace sparrel {

void CreateModuleObjects();     // token databases, stop words, URL block list, ...
void LoadUrlBlockListAtStart();  // "Sparrel.ulb"
bool UrlBlockListEmpty();
void LoadResourcesAtStart();      // stop words and the top-level-domain list with its ticks
void LoadMailWhiteListAtStart();
void LoadIpWhiteListAtStart();
// The block list from the local files; true when built.
void BuildBlockListFromFiles();
// Downloads the block list: 0 done, 2 failed, 5 service unavailable, other: got new data.
int DownloadBlockList();
// Frees object `index` of the shutdown's list (0 the URL block list, 1 and 2
// the token databases, 3 the mail's tokens, 4 and 5 the scratch lists, 6 the
// base block list, 7 its snapshot, 8 the stop words, 9 the registration cache).
void FreeModuleObject(int index);
// Saves the spam database and the mail counts learned during a retrieval.
void SaveLearnedSpam();
// A mail the user sends: its recipients may join the white list.
void SendMailHook(const std::string& message);

}  // namespace sparrel
