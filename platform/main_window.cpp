/*
 * Finds a class's open windows by listing the marker files in the desktop folder and keeping those
 * whose lock is still held. It asks them to close by writing an empty close file beside each
 * marker, which the owning MainWindow looks for.
 */
#include "platform/main_window.hpp"

#include <chrono>
#include <vector>

#include "platform/files.hpp"
#include "platform/registry.hpp"

namespace platform {
namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The marker paths (without extension) of the class's open windows.
std::vector<std::string> OpenWindows(const std::string& className) {
  std::vector<std::string> open;
  const std::string folder = window_marker::Folder();
  for (const auto& name : ListFiles(folder)) {
    // The name must start with the class and a dot and end in ".window", as "Mail.123-456.window"
    // for class "Mail".
    if (name.rfind(className + ".", 0) != 0 || !EndsWith(name, window_marker::kExtension)) continue;
    const std::string path = folder + name;
    if (window_marker::Held(path))
      open.push_back(path.substr(0, path.size() - std::string(window_marker::kExtension).size()));
  }
  return open;
}

}  // namespace

namespace window_marker {

std::string Folder() { return RegistryFolder() + "windows" + kSeparator; }

std::string NewBase(const std::string& className) {
  // The process id and the steady clock's count tell apart markers of one class made by different
  // processes or at different moments.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return Folder() + className + "." + std::to_string(CurrentProcessId()) + "-" + std::to_string(stamp);
}

}  // namespace window_marker

bool MainWindow::CloseRequested() const {
  // A window that was never shown never reports a request.
  return marker_ != -1 && FileExists(base_ + window_marker::kCloseExtension);
}

bool WindowClassOpen(const std::string& className) { return !OpenWindows(className).empty(); }

bool RequestWindowClose(const std::string& className) {
  const auto windows = OpenWindows(className);
  // The result depends only on windows being found, not on whether each close file was written.
  for (const auto& base : windows) WriteFileAtomic(base + window_marker::kCloseExtension, "");
  return !windows.empty();
}

}  // namespace platform
