#include <windows.h>

#include "platform/files.hpp"
#include "platform/main_window.hpp"
#include "platform/win32/wide.hpp"

// A window's marker is open without sharing for as long as its owner lives,
// and the system deletes it when the owner's handle closes, so a crashed
// owner leaves no window behind.
namespace platform {

bool window_marker::Held(const std::string& path) {
  const HANDLE h = CreateFileW(win32::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

MainWindow::MainWindow(const std::string& className) {
  if (!CreateFolders(window_marker::Folder())) return;
  base_ = window_marker::NewBase(className);
  const HANDLE h = CreateFileW(win32::Widen(base_ + window_marker::kExtension).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                               nullptr);
  if (h != INVALID_HANDLE_VALUE) marker_ = reinterpret_cast<std::intptr_t>(h);
}

MainWindow::~MainWindow() {
  if (marker_ == -1) return;
  DeleteFileW(win32::Widen(base_ + window_marker::kCloseExtension).c_str());
  CloseHandle(reinterpret_cast<HANDLE>(marker_));  // deletes the marker
}

}  // namespace platform
