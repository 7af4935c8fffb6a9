/*
 * Folder helpers that strip trailing separators before each filesystem call and pass errors
 * through error codes into their results.
 */
#include "platform/folders.hpp"

#include <filesystem>

#include "platform/file_names.hpp"
#include "platform/files.hpp"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The folder's path without the separators it may end in (a drive's root keeps its own).
fs::path WithoutTrailingSeparators(const std::string& path) {
  std::string text = NativePath(path);
  // "/" and "C:/" keep their root separator, while "a/b//" becomes "a/b".
  while (text.size() > 1 && (text.back() == '/' || text.back() == kSeparator) &&
         !(text.size() == 3 && text[1] == ':'))
    text.pop_back();
  return FileSystemPath(text);
}

}  // namespace

bool CreateFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directory(WithoutTrailingSeparators(path), ec);
  // The result comes from a fresh check, so a folder that already existed counts as created.
  return FolderExists(path);
}

bool FolderIsEmpty(const std::string& path) {
  std::error_code ec;
  const fs::path native = WithoutTrailingSeparators(path);
  return fs::is_directory(native, ec) && fs::is_empty(native, ec) && !ec;
}

bool RemoveFolderIfEmpty(const std::string& path) {
  if (!FolderIsEmpty(path)) return false;
  std::error_code ec;
  return fs::remove(WithoutTrailingSeparators(path), ec) && !ec;
}

bool SameFolder(const std::string& a, const std::string& b) {
  const fs::path x = WithoutTrailingSeparators(a), y = WithoutTrailingSeparators(b);
  std::error_code ec;
  // equivalent needs both paths to exist; otherwise the texts are compared without case.
  if (fs::equivalent(x, y, ec) && !ec) return true;
  return SameNameNoCase(PathText(x), PathText(y));
}

bool LeadsInside(const std::string& path, const std::string& folder) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(WithoutTrailingSeparators(folder), ec);
  if (ec) return false;
  const fs::path real = fs::weakly_canonical(WithoutTrailingSeparators(path), ec);
  if (ec) return false;
  const fs::path rel = real.lexically_relative(base);
  // A path equal to the folder gives ".", one outside it a leading "..", and different roots an
  // empty result, all false.
  return !rel.empty() && rel != "." && *rel.begin() != "..";
}

}  // namespace platform
