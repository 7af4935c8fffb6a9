#include "platform/main_window.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "platform/files.hpp"

// A window's marker is held with a file lock for as long as its owner lives.
namespace platform {

bool window_marker::Held(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

MainWindow::MainWindow(const std::string& className) {
  if (!CreateFolders(window_marker::Folder())) return;
  base_ = window_marker::NewBase(className);
  // Locked before it gets its name, so no one ever sees an unheld marker of a live window.
  const std::string temp = base_ + ".tmp";
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      std::rename(temp.c_str(), (base_ + window_marker::kExtension).c_str()) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return;
  }
  marker_ = fd;
}

MainWindow::~MainWindow() {
  if (marker_ == -1) return;
  ::unlink((base_ + window_marker::kExtension).c_str());
  ::unlink((base_ + window_marker::kCloseExtension).c_str());
  ::close(static_cast<int>(marker_));
}

}  // namespace platform
