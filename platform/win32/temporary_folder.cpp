#include <windows.h>

#include <filesystem>
#include <random>
#include <system_error>

#include "platform/temporary_folder.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

// CreateDirectoryW fails on a name that exists, so a folder made here is
// always a new one; the user's temporary folder is the user's own.
std::string MakeTemporaryFolder(const std::string& prefix) {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) return "";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = base + win32::Widen(prefix) + L"-" + std::to_wstring(random() % 1000000000000ULL);
    if (::CreateDirectoryW(path.c_str(), nullptr)) return win32::Narrow(path) + '\\';
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

bool RemoveFolderTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(win32::Widen(path)), ec);
  return !ec;
}

}  // namespace platform
