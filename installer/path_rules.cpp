/*
 * Checks package entries and record paths by their text alone, splitting on either separator.
 * RelativeEntry rewrites an entry as a clean relative path or refuses it. RefusedEntry applies it
 * to "Files" and "Delete". PathBelow requires an absolute path under the plug-in folder, and
 * RefusedRecordPath applies it to each "DelFiles" path.
 */
#include "installer/path_rules.hpp"

#include "platform/file_names.hpp"
#include "platform/files.hpp"

namespace nestwing {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  // The appended "/" flushes the last part, and runs of separators give no empty parts. For
  // example, "a//b/" gives {"a", "b"}.
  for (char c : path + "/") {
    if (!IsSeparator(c)) {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  return parts;
}

// "/x", "\\server\x" or a drive's "C:\x".
bool IsAbsolute(const std::string& path) {
  if (!path.empty() && IsSeparator(path[0])) return true;
  // A drive letter counts only with a separator after the colon. "C:x" is not absolute here, but
  // RelativeEntry still refuses it for its ':'.
  const bool letter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' && IsSeparator(path[2]);
}

}  // namespace

std::optional<std::string> RelativeEntry(const std::string& entry) {
  if (entry.empty() || IsAbsolute(entry) || entry.find(':') != std::string::npos) return std::nullopt;
  std::string relative;
  for (const auto& part : Parts(entry)) {
    if (part == "..") return std::nullopt;
    // "." parts vanish, so "./a/./b" becomes "a" + separator + "b".
    if (part == ".") continue;
    if (!relative.empty()) relative += platform::kSeparator;
    relative += part;
  }
  // An entry made only of separators and "." parts names nothing and is refused.
  if (relative.empty()) return std::nullopt;
  return relative;
}

std::optional<std::string> RefusedEntry(const PackageDescription& package) {
  for (const auto* list : {&package.files, &package.deletes})
    for (const auto& entry : *list)
      if (!RelativeEntry(entry)) return entry;
  return std::nullopt;
}

bool PathBelow(const std::string& path, const std::string& folder) {
  if (!IsAbsolute(path) || !IsAbsolute(folder)) return false;
  const auto inner = Parts(path), outer = Parts(folder);
  // The path must have more parts than the folder, so the folder itself is not below itself. For
  // example, "/p/plug/x.dll" against "/p/plug" compares 3 parts with 2.
  if (inner.size() <= outer.size()) return false;
  // Every part is checked, because a ".." after the folder's prefix could climb back out of it.
  for (const auto& part : inner)
    if (part == "." || part == "..") return false;
  for (std::size_t i = 0; i < outer.size(); ++i)
    if (!platform::SameNameNoCase(inner[i], outer[i])) return false;
  return true;
}

std::optional<std::string> RefusedRecordPath(const std::vector<std::string>& delFiles, const std::string& pluginFolder) {
  for (const auto& path : delFiles)
    if (!PathBelow(platform::NativePath(path), pluginFolder)) return path;
  return std::nullopt;
}

}  // namespace nestwing
