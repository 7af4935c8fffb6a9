// The mail client's four menus, built with platform/menu.hpp: type 0 the
// main window's menu bar (six pop-up sub-menus, so "the 4th and 5th" exist),
// 1 the mail list's context menu, 2 the folder tree's, 3 the message view's.
// Host items carry small IDs, or the standard IDs of the edit commands;
// plug-in items carry the IDs that KXA_RegisterCommand handed out.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/menu.hpp"

namespace kestrix {

inline constexpr int kMenuTypes = 4;
// The edit menu's standard commands (the second pop-up of the menu bar).
inline constexpr int kEditCopy = 57634, kEditSelectAll = 57642;
inline constexpr int kUiDisabled = 1, kUiChecked = 2;

struct MenuMatch {
  int menuType = 0;
  platform::MenuItem item;
  std::string path;  // UTF-8, " > " between the pop-up texts and the item
};

class HostMenus final {
 public:
  HostMenus();
  ~HostMenus();
  HostMenus(const HostMenus&) = delete;
  HostMenus& operator=(const HostMenus&) = delete;

  platform::MenuHandle Handle(int type) const { return menus_[type]; }
  platform::MenuHandle EditMenu() const { return platform::SubMenuAt(menus_[0], 1); }
  bool IsHostCommand(int commandId) const { return hostIds_.count(commandId) != 0; }
  static const char* TypeName(int type);

  // Every menu as indented UTF-8 lines. `uiState` gives the state flags of a
  // command (the plug-in's UI callback): bit 1 disabled, bit 2 checked.
  std::string Print(const std::function<int(int commandId)>& uiState) const;
  // Command items whose text equals `utf8Text` (after conversion to CP932),
  // exactly or when both are taken without accelerators; in menu order.
  std::vector<MenuMatch> Find(const std::string& utf8Text, int onlyType = -1) const;

 private:
  platform::MenuHandle menus_[kMenuTypes] = {};
  std::set<int> hostIds_;
};

// A menu text without its accelerator: "(&X)" goes, a single '&' goes, "&&" becomes '&'.
std::string WithoutAccelerator(const std::string& text);

}  // namespace kestrix
