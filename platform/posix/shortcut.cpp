#include "platform/shortcut.hpp"

#include <filesystem>

#include "platform/files.hpp"

namespace platform {
namespace {

// A value of a desktop entry: backslash, new line and tab escaped.
std::string EntryValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// One argument of an Exec line: always quoted, with the characters the
// launcher treats specially escaped, and '%' doubled so it is no field code.
std::string ExecArgument(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string ShortcutPath(const Shortcut& s) { return NativePath(s.folder) + s.name + ".desktop"; }

std::string DesktopEntryText(const Shortcut& s) {
  return "[Desktop Entry]\nType=Application\nName=" + EntryValue(s.name) +
         "\nExec=" + EntryValue(ExecArgument(NativePath(s.target))) + "\nPath=" + EntryValue(NativePath(s.workingFolder)) +
         "\nTerminal=true\n";
}

bool CreateShortcut(const Shortcut& s) {
  if (!FolderExists(s.folder) || s.target.empty()) return false;
  const std::string path = ShortcutPath(s);
  if (!WriteFileAtomic(path, DesktopEntryText(s))) return false;
  // Desktops start only entries marked executable.
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
  return true;
}

}  // namespace platform
