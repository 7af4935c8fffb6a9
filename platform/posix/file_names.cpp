#include "platform/file_names.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/files.hpp"

namespace fs = std::filesystem;

namespace platform {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The entry of `folder` whose name matches `name` without regard to case.
std::string FindNoCase(const fs::path& folder, const std::string& name) {
  std::string found;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (SameNameNoCase(entry, name) && (found.empty() || entry < found)) found = entry;
  }
  return found;
}

}  // namespace

bool SameNameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string ResolvePathCase(const std::string& path) {
  const std::string native = NativePath(path);
  if (native.empty()) return native;
  const fs::path given(native);
  fs::path out = given.root_path();
  bool missing = false;  // below a missing part nothing can be found
  for (const auto& part : given.relative_path()) {
    const std::string name = part.string();
    if (name.empty()) continue;
    fs::path candidate = out / part;
    std::error_code ec;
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
