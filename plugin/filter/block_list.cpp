#include "plugin/filter/block_list.hpp"

namespace sparrel {

// The list service is not written yet: nothing to build, nothing downloaded.
void BuildBlockListFromFiles() {}

int DownloadBlockList() { return 0; }

}  // namespace sparrel
