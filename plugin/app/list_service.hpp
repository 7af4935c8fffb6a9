// The list service wired to the running plug-in: the block-list build and
// download over the process's tables, HTTP client and settings, with the
// settings dialog's lines ("現在の登録IP数:", "最終IPBL取得時刻:", the team
// message) kept up to date. The start-up, the minute tick, the dispatcher's
// version check and the dialog's "今すぐ更新" call these.
#pragma once

namespace sparrel {

// Builds the tables from "Sparrel.dat" and "Sparrel.dif" (BuildBaseList,
// then MergeDiff).
void BuildBlockListFromFiles();
// True when the plug-in's tables hold no address (none built yet).
bool MasterBlockListEmpty();
// DownloadBlockList: 0 done, 2 the data file was not fetched, 5 the service
// is unusable. May raise ConversionError (a proxy port that is no number).
int DownloadBlockList();

}  // namespace sparrel
