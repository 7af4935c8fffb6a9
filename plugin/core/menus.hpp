// The items the plug-in adds to the host's four menus.
#pragma once
#include "plugin/host/kxa.h"

namespace sparrel {

enum MenuType { kMainMenu = 0, kMailListMenu = 1, kFolderTreeMenu = 2, kMessageViewMenu = 3 };

// Registers and appends the items of `menuType` to `menu`; every item is
// registered with `dispatch`, the command dispatcher of the top layer.
void BuildMenu(KXHANDLE menu, int menuType, KXCommandProc dispatch);

}  // namespace sparrel
