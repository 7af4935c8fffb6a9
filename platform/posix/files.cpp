#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace platform {

std::string NativePath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(NativePath(path), ec);
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(NativePath(path), ec);
}

bool CreateFolders(const std::string& path) {
  std::error_code ec;
  fs::create_directories(NativePath(path), ec);
  return FolderExists(path);
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream f(NativePath(path), std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream ss;
  ss << f.rdbuf();
  if (f.bad()) return std::nullopt;
  return ss.str();
}

namespace {
bool WriteThroughTemp(const std::string& path, const std::string& data, bool ownerOnly) {
  const std::string target = NativePath(path);
  const std::string temp = target + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0666);
  if (fd < 0) return false;
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  const bool written = left == 0 && ::close(fd) == 0;
  if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
    if (left != 0) ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}
}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& data) { return WriteThroughTemp(path, data, false); }
bool WritePrivateFile(const std::string& path, const std::string& data) { return WriteThroughTemp(path, data, true); }

bool AppendFile(const std::string& path, const std::string& data) {
  std::ofstream f(NativePath(path), std::ios::binary | std::ios::app);
  if (!f) return false;
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

bool CopyFileTo(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(NativePath(from), NativePath(to), fs::copy_options::overwrite_existing, ec);
  return !ec;
}

bool MoveFileTo(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(NativePath(from), NativePath(to), ec);
  if (!ec) return true;
  return CopyFileTo(from, to) && RemoveFile(from);
}

bool RemoveFile(const std::string& path) {
  std::error_code ec;
  return fs::remove(NativePath(path), ec) && !ec;
}

bool IsReadOnly(const std::string& path) {
  struct stat st {};
  if (::stat(NativePath(path).c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  std::error_code ec;
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(NativePath(path), readOnly ? write : fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add, ec);
  return !ec;
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(NativePath(path), ec);
  if (ec) return std::nullopt;
  return size;
}

namespace {
std::vector<std::string> List(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(NativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) == folders) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

std::vector<std::string> ListFiles(const std::string& folder) { return List(folder, false); }
std::vector<std::string> ListSubFolders(const std::string& folder) { return List(folder, true); }

std::vector<std::string> ListFilesRecursive(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(NativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string SpecialFolderPath(SpecialFolder which) {
  const char* home = std::getenv("HOME");
  std::string base = home ? std::string(home) + "/" : std::string("/tmp/");
  switch (which) {
    case SpecialFolder::Desktop: return base + "Desktop/";
    case SpecialFolder::Documents: return base + "Documents/";
    case SpecialFolder::Templates: return base + "Templates/";
    case SpecialFolder::UserConfig: {
      const char* xdg = std::getenv("XDG_CONFIG_HOME");
      return xdg && *xdg ? std::string(xdg) + "/" : base + ".config/";
    }
  }
  return base;
}

}  // namespace platform
