/*
 * Builds a shortcut's path as folder, name and ".desktop", and writes the desktop entry file
 * atomically.
 */
#include "platform/shortcut.hpp"

#include <filesystem>

#include "platform/files.hpp"

namespace platform {

std::string ShortcutPath(const Shortcut& s) { return NativePath(s.folder) + s.name + ".desktop"; }

bool CreateShortcut(const Shortcut& s) {
  // Refuses a missing folder or an empty target.
  if (!FolderExists(s.folder) || s.target.empty()) return false;
  const std::string path = ShortcutPath(s);
  if (!WriteFileAtomic(path, DesktopEntryText(s))) return false;
  // Desktops start only entries marked executable.
  std::error_code ec;
  // A failure to add the bit is kept in ec; the shortcut still counts as written.
  std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
  return true;
}

}  // namespace platform
