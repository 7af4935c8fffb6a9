// The IP block list: built from the local list files and downloaded from the
// list server. The start-up, the dispatcher and the minute tick call these.
#pragma once

namespace sparrel {

// Builds the block list from "Sparrel.dat" and "Sparrel.dif".
void BuildBlockListFromFiles();
// Downloads the block list: 0 done, 2 failed, 5 service unavailable, other:
// got new data.
int DownloadBlockList();

}  // namespace sparrel
