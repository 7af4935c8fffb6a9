#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "platform/files.hpp"
#include "platform/temporary_folder.hpp"

namespace platform {

// mkdtemp makes the folder with a fresh name and for its owner only.
std::string MakeTemporaryFolder(const std::string& prefix) {
  std::error_code ec;
  std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec || base.empty()) base = "/tmp";
  if (base.back() != '/') base += '/';
  std::string pattern = base + prefix + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) return "";
  return pattern + "/";
}

bool RemoveFolderTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(NativePath(path), ec);
  return !ec;
}

}  // namespace platform
