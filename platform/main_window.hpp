// The desktop's top-level windows by class, as far as one program asks
// whether another runs and asks it to close (on Windows a window search and
// the system close command).
//
// Here a window is a marker file in the "windows" folder beside the registry
// substitute (so one registry folder is one desktop), held with a file lock
// for as long as its owner lives: a crashed owner leaves no window behind.
// A close request is a second file that the owner looks for while it waits.
#pragma once
#include <string>

namespace platform {

class MainWindow final {
 public:
  explicit MainWindow(const std::string& className);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  bool Shown() const { return fd_ >= 0; }  // false when the desktop could not list it
  bool CloseRequested() const;

 private:
  int fd_ = -1;
  std::string base_;  // marker path without its extension
};

// A window of the class is open.
bool WindowClassOpen(const std::string& className);
// Asks every open window of the class to close; false when none is open.
bool RequestWindowClose(const std::string& className);

}  // namespace platform
