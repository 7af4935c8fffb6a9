/*
 * Keeps every menu in one process-wide map from handle to item list. Handles come from a counter
 * that starts above 0x1000, so 0 never names a menu and stands for "none". A pop-up item holds
 * another menu's handle, and freeing a menu frees its pop-ups in turn.
 */
#include "platform/menu.hpp"

#include <map>

namespace platform {
namespace {
struct Store {
  std::map<MenuHandle, std::vector<MenuItem>> menus;
  MenuHandle next = 0x1000;
};
Store& store() {
  // Made once on the heap and never deleted, so the store is not destroyed at exit.
  static auto* s = new Store();
  return *s;
}
std::vector<MenuItem>* Find(MenuHandle menu) {
  auto it = store().menus.find(menu);
  return it == store().menus.end() ? nullptr : &it->second;
}
}  // namespace

MenuHandle NewMenu() {
  // The first handle is 0x1001. The counter only grows, so a freed handle is never given out
  // again.
  const MenuHandle h = ++store().next;
  // Creates the empty list so that Find succeeds for the new handle.
  store().menus[h];
  return h;
}

MenuHandle NewPopupMenu() { return NewMenu(); }

void FreeMenu(MenuHandle menu) {
  auto* items = Find(menu);
  if (!items) return;
  // The items are copied because erase destroys the list. Erasing before recursing means a menu
  // that holds itself as a pop-up ends the recursion instead of looping.
  const auto copy = *items;
  store().menus.erase(menu);
  for (const auto& item : copy)
    if (item.kind == MenuItem::Kind::Popup) FreeMenu(item.popup);
}

bool AppendMenuItem(MenuHandle menu, const std::string& text, int commandId, bool grayed) {
  auto* items = Find(menu);
  if (!items) return false;
  items->push_back({MenuItem::Kind::Command, text, commandId, grayed, 0});
  return true;
}

bool AppendSeparator(MenuHandle menu) {
  auto* items = Find(menu);
  if (!items) return false;
  items->push_back({MenuItem::Kind::Separator, {}, 0, false, 0});
  return true;
}

bool AppendPopup(MenuHandle menu, MenuHandle popup, const std::string& text) {
  auto* items = Find(menu);
  // Both handles must be live menus.
  if (!items || !Find(popup)) return false;
  items->push_back({MenuItem::Kind::Popup, text, 0, false, popup});
  return true;
}

MenuHandle SubMenuAt(MenuHandle menu, int position) {
  auto* items = Find(menu);
  // A position out of range gives 0, the same as an item that is not a pop-up.
  if (!items || position < 0 || position >= static_cast<int>(items->size())) return 0;
  const auto& item = (*items)[static_cast<size_t>(position)];
  return item.kind == MenuItem::Kind::Popup ? item.popup : 0;
}

std::vector<MenuItem> MenuItems(MenuHandle menu) {
  auto* items = Find(menu);
  return items ? *items : std::vector<MenuItem>{};
}

bool SetMenuItemGrayed(MenuHandle menu, int commandId, bool grayed) {
  auto* items = Find(menu);
  if (!items) return false;
  for (auto& item : *items) {
    // Only the first command item with the id changes.
    if (item.kind == MenuItem::Kind::Command && item.commandId == commandId) {
      item.grayed = grayed;
      return true;
    }
  }
  return false;
}

}  // namespace platform
