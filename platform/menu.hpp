// Menus as the desktop keeps them: handles to lists of items that the mail
// client creates and plug-ins append to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using MenuHandle = std::intptr_t;

struct MenuItem {
  enum class Kind { Command, Separator, Popup };
  Kind kind = Kind::Command;
  std::string text;
  int commandId = 0;
  bool grayed = false;
  MenuHandle popup = 0;
};

MenuHandle NewMenu();
MenuHandle NewPopupMenu();
void FreeMenu(MenuHandle menu);  // with its pop-ups
bool AppendMenuItem(MenuHandle menu, const std::string& text, int commandId, bool grayed = false);
bool AppendSeparator(MenuHandle menu);
bool AppendPopup(MenuHandle menu, MenuHandle popup, const std::string& text);
MenuHandle SubMenuAt(MenuHandle menu, int position);  // 0 when none
std::vector<MenuItem> MenuItems(MenuHandle menu);
// Greys or enables the command item with the id; false when the menu has none.
bool SetMenuItemGrayed(MenuHandle menu, int commandId, bool grayed);

}  // namespace platform
