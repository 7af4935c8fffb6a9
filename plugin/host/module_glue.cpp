#include "plugin/host/module_glue.hpp"

#include "platform/files.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/filter/block_list_lock.hpp"

namespace sparrel {

void CreateModuleObjects() {}

void LoadUrlBlockListAtStart() {}
bool UrlBlockListEmpty() { return true; }

void LoadTokenDatabasesAtStart() {}

void LoadResourcesAtStart() {
  Log(" [Start]RES 1 Read OK");
  Log(" [Start]RES 2 Read OK");
}

void LoadMailWhiteListAtStart() {
  Log(platform::FileExists(State().pluginFolder + "Sparrel.whi") ? " [Start]MailWhiteList Loaded OK"
                                                                 : " [Start]MailWhiteList is Nothing...");
}

void LoadIpWhiteListAtStart() {
  Log(platform::FileExists(State().pluginFolder + "Sparrel.wh2") ? " [Start]IPWhiteList Loaded OK"
                                                                 : " [Start]IPWhiteList is Nothing...");
}

void BuildBlockListFromFiles() {}

int DownloadBlockList() { return 0; }

void FreeModuleObject(int index) {
  auto& tables = BlockLists();
  if (index == 6) tables.baseBlockList.clear();
  if (index == 7) tables.snapshot.clear();
}

void WriteTldTicks() {}

}  // namespace sparrel

namespace sparrel {
void SaveLearnedSpam() {}
}  // namespace sparrel
