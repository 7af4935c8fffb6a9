// The desktop's top-level windows by class, as far as one program asks
// whether another runs and asks it to close (on Windows a window search and
// the system close command).
//
// Here a window is a marker file in the "windows" folder beside the registry
// substitute (so one registry folder is one desktop), held with a file lock
// for as long as its owner lives: a crashed owner leaves no window behind.
// A close request is a second file that the owner looks for while it waits.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

class MainWindow final {
 public:
  explicit MainWindow(const std::string& className);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  bool Shown() const { return marker_ != -1; }  // false when the desktop could not list it
  bool CloseRequested() const;

 private:
  std::intptr_t marker_ = -1;  // the open marker: a descriptor, or a handle on Windows
  std::string base_;  // marker path without its extension
};

// A window of the class is open.
bool WindowClassOpen(const std::string& className);
// Asks every open window of the class to close; false when none is open.
bool RequestWindowClose(const std::string& className);

// The markers, shared by both systems' windows.
namespace window_marker {
inline constexpr const char* kExtension = ".window";
inline constexpr const char* kCloseExtension = ".close";
// Ends in the separator: in the substitute desktop's folder (RegistryFolder),
// so that one such folder is one desktop.
std::string Folder();
// The path without extension of a new marker of this process.
std::string NewBase(const std::string& className);
// True while the marker's owner lives (each system's own lock).
bool Held(const std::string& path);
}  // namespace window_marker

}  // namespace platform
