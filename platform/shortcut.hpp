// A shortcut to a program: a shell link (".lnk") on Windows, here a desktop
// entry ("NAME.desktop") that starts the program in a terminal.
#pragma once
#include <string>

namespace platform {

struct Shortcut {
  std::string folder;         // where the shortcut goes (ends in the separator)
  std::string name;           // shown name; the file is this name plus the platform's extension
  std::string target;         // the program
  std::string workingFolder;  // its working folder
};

// The shortcut's file path (folder + name + extension).
std::string ShortcutPath(const Shortcut& shortcut);
// Writes the shortcut, replacing one of the same name; false when the folder
// is missing or the file cannot be written.
bool CreateShortcut(const Shortcut& shortcut);
// The text of the desktop entry (exposed for tests).
std::string DesktopEntryText(const Shortcut& shortcut);

}  // namespace platform
