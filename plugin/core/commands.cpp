/*
 * Keeps one static table of host item IDs per menu type 0 to 3, and looks an ID up across all four
 * menus.
 */
#include "plugin/core/commands.hpp"

namespace sparrel {

CommandIds& RegisteredCommands() {
  static CommandIds ids;
  return ids;
}

void CommandIds::ClearMenu(int menuType) {
  if (menuType >= 0 && menuType < 4) ids_[static_cast<std::size_t>(menuType)].clear();
}

void CommandIds::Add(int menuType, int id, Command command) {
  if (menuType >= 0 && menuType < 4 && id != 0) ids_[static_cast<std::size_t>(menuType)][id] = command;
}

std::optional<Command> CommandIds::Find(int id) const {
  if (id == 0) return std::nullopt;
  // Menus are searched from 0 to 3, so an ID present in two menus gives the lower menu's command.
  for (const auto& menu : ids_)
    if (auto it = menu.find(id); it != menu.end()) return it->second;
  return std::nullopt;
}

}  // namespace sparrel
