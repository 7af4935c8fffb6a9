// The items the plug-in adds to the host's four menus.
#pragma once
#include "plugin/host/kxa.h"

namespace sparrel {

enum MenuType { kMainMenu = 0, kMailListMenu = 1, kFolderTreeMenu = 2, kMessageViewMenu = 3 };

// Registers and appends the items of `menuType` to `menu`.
void BuildMenu(KXHANDLE menu, int menuType);
// The callback registered for every item.
void DispatchCommand(KXHANDLE window, int commandId);
// The dispatcher without the boundary's error handler (tests, gestures).
void RunDispatch(int commandId);
// The statistics item: shows the report page of the settings dialog.
int IsServiceReady();

}  // namespace sparrel
