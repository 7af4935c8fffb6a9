/*
 * Folder operations over std::filesystem. Each path first passes through
 * WithoutTrailingSeparators, so "/a/b/" and "/a/b" name the same entry. The filesystem calls use
 * their error-code overloads, so a failure gives false instead of throwing.
 */
#include "platform/folders.hpp"

#include <filesystem>

#include "platform/file_names.hpp"
#include "platform/files.hpp"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string WithoutTrailingSeparators(std::string path) {
  path = NativePath(path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool CreateFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directory(WithoutTrailingSeparators(path), ec);
  // The answer comes from a fresh check rather than from create_directory, so a folder that
  // already existed also counts as success.
  return FolderExists(path);
}

bool FolderIsEmpty(const std::string& path) {
  std::error_code ec;
  const std::string native = WithoutTrailingSeparators(path);
  return fs::is_directory(native, ec) && fs::is_empty(native, ec) && !ec;
}

bool RemoveFolderIfEmpty(const std::string& path) {
  if (!FolderIsEmpty(path)) return false;
  std::error_code ec;
  return fs::remove(WithoutTrailingSeparators(path), ec) && !ec;
}

bool SameFolder(const std::string& a, const std::string& b) {
  const std::string x = WithoutTrailingSeparators(a), y = WithoutTrailingSeparators(b);
  std::error_code ec;
  // equivalent compares the entries on disk, which fails when either path does not exist; the
  // fallback then compares the names ignoring case.
  if (fs::equivalent(x, y, ec) && !ec) return true;
  return SameNameNoCase(x, y);
}

bool LeadsInside(const std::string& path, const std::string& folder) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(WithoutTrailingSeparators(folder), ec);
  if (ec) return false;
  const fs::path real = fs::weakly_canonical(WithoutTrailingSeparators(path), ec);
  if (ec) return false;
  const fs::path rel = real.lexically_relative(base);
  // Worked cases: folder /a with path /a/b/c gives rel "b/c", which is true; path /a gives ".",
  // which is false; path /ab gives "../ab", which is false.
  return !rel.empty() && rel != "." && *rel.begin() != "..";
}

}  // namespace platform
