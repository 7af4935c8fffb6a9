/*
 * Turns a path into one whose parts match the case of existing entries. Each missing part is
 * looked up in its folder without regard to case. After a part with no match, the rest is kept as
 * given.
 */
#include "platform/file_names.hpp"

#include <filesystem>

#include "platform/files.hpp"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The entry of `folder` whose name matches `name` without regard to case.
std::string FindNoCase(const fs::path& folder, const std::string& name) {
  std::string found;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // With several case variants, the smallest in byte order wins, so "README" beats "readme".
    if (SameNameNoCase(entry, name) && (found.empty() || entry < found)) found = entry;
  }
  return found;
}

}  // namespace

fs::path FileSystemPath(const std::string& path) { return fs::path(NativePath(path)); }

std::string PathText(const fs::path& path) { return path.string(); }

std::string ResolvePathCase(const std::string& path) {
  const std::string native = NativePath(path);
  if (native.empty()) return native;
  const fs::path given(native);
  fs::path out = given.root_path();
  bool missing = false;  // below a missing part nothing can be found
  for (const auto& part : given.relative_path()) {
    const std::string name = part.string();
    // A trailing slash gives an empty last part, which is skipped here and restored at the end.
    if (name.empty()) continue;
    fs::path candidate = out / part;
    std::error_code ec;
    // "." and ".." are kept as given. symlink_status makes a dangling link count as present.
    if (!missing && name != "." && name != ".." && !fs::exists(fs::symlink_status(candidate, ec))) {
      const std::string found = FindNoCase(out, name);
      if (found.empty()) missing = true;
      else candidate = out / found;
    }
    out = candidate;
  }
  std::string result = out.string();
  if (native.back() == '/' && (result.empty() || result.back() != '/')) result += '/';
  return result;
}

}  // namespace platform
