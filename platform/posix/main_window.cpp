#include "platform/main_window.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/files.hpp"
#include "platform/registry.hpp"

namespace platform {
namespace {

constexpr const char* kMarkerExtension = ".window";
constexpr const char* kCloseExtension = ".close";

std::string WindowsFolder() { return RegistryFolder() + "windows/"; }

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// True while some process holds the marker's lock.
bool Held(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// The marker paths (without extension) of the class's open windows.
std::vector<std::string> OpenWindows(const std::string& className) {
  std::vector<std::string> open;
  const std::string folder = WindowsFolder();
  for (const auto& name : ListFiles(folder)) {
    if (name.rfind(className + ".", 0) != 0 || !EndsWith(name, kMarkerExtension)) continue;
    const std::string path = folder + name;
    if (Held(path)) open.push_back(path.substr(0, path.size() - std::string(kMarkerExtension).size()));
  }
  return open;
}

}  // namespace

MainWindow::MainWindow(const std::string& className) {
  const std::string folder = WindowsFolder();
  if (!CreateFolders(folder)) return;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  base_ = folder + className + "." + std::to_string(::getpid()) + "-" + std::to_string(stamp);
  // Locked before it gets its name, so no one ever sees an unheld marker of a live window.
  const std::string temp = base_ + ".tmp";
  fd_ = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || std::rename(temp.c_str(), (base_ + kMarkerExtension).c_str()) != 0) {
    ::close(fd_);
    ::unlink(temp.c_str());
    fd_ = -1;
  }
}

MainWindow::~MainWindow() {
  if (fd_ < 0) return;
  ::unlink((base_ + kMarkerExtension).c_str());
  ::unlink((base_ + kCloseExtension).c_str());
  ::close(fd_);
}

bool MainWindow::CloseRequested() const { return fd_ >= 0 && FileExists(base_ + kCloseExtension); }

bool WindowClassOpen(const std::string& className) { return !OpenWindows(className).empty(); }

bool RequestWindowClose(const std::string& className) {
  const auto windows = OpenWindows(className);
  for (const auto& base : windows) WriteFileAtomic(base + kCloseExtension, "");
  return !windows.empty();
}

}  // namespace platform
