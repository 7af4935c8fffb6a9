#include "platform/shortcut.hpp"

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

std::string DesktopEntryText(const Shortcut& s) {
  return "[Desktop Entry]\nType=Application\nName=" + EntryValue(s.name) +
         "\nExec=" + EntryValue(ExecArgument(NativePath(s.target))) + "\nPath=" + EntryValue(NativePath(s.workingFolder)) +
         "\nTerminal=true\n";
}

}  // namespace platform
