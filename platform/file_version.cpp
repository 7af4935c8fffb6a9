/*
 * Reads the version stamp embedded in a program file and installs a file unless the one in place
 * is newer, copying through a temporary named with the process id, the pattern RemoveStaleCopies
 * matches.
 */
#include "platform/file_version.hpp"

#include <filesystem>

#include "platform/file_names.hpp"
#include "platform/files.hpp"

namespace fs = std::filesystem;

namespace platform {

std::optional<FileVersion> ParseFileVersion(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  FileVersion v;
  std::size_t part = 0, i = 0;
  for (; i < text.size() && part < v.parts.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // Checked before each digit, so a part never exceeds 999999 and a larger value returns
      // nullopt.
      if (v.parts[part] > 99999) return std::nullopt;
      v.parts[part] = v.parts[part] * 10 + static_cast<unsigned>(c - '0');
    } else if (c == '.') {
      ++part;
    } else {
      break;
    }
  }
  return v;
}

std::string FileVersionText(const FileVersion& v) {
  return std::to_string(v.parts[0]) + "." + std::to_string(v.parts[1]) + "." + std::to_string(v.parts[2]) + "." +
         std::to_string(v.parts[3]);
}

std::optional<FileVersion> StampedFileVersion(const std::string& path) {
  const auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  const std::string_view marker = PLATFORM_FILE_VERSION_MARKER;
  // The reader's own copy of the marker is followed by a NUL, the stamp by digits.
  for (auto pos = bytes->find(marker); pos != std::string::npos; pos = bytes->find(marker, pos + 1)) {
    const std::string_view rest = std::string_view(*bytes).substr(pos + marker.size(), 32);
    // A hit followed by a NUL gives an empty text and nullopt, so the search resumes one byte
    // further on.
    if (const auto v = ParseFileVersion(rest.substr(0, rest.find('\0')))) return v;
  }
  return std::nullopt;
}

namespace {

// The temporary copy of a run that was killed while it copied: the
// destination's name + ".~" + the copying process's id + ".tmp".
void RemoveStaleCopies(const fs::path& destination) {
  const std::string prefix = PathText(destination.filename()) + ".~";
  const std::string folder = PathText(destination.parent_path());
  for (const std::string& name : ListFiles(folder)) {
    if (!name.starts_with(prefix) || !name.ends_with(".tmp") || name.size() <= prefix.size() + 4) continue;
    const std::string pid = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    // A destination "mail.dll" matches "mail.dll.~4120.tmp" with 4120 as the id; only digits, at
    // most ten, are read.
    if (pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // This process's own id counts as not running, so its own earlier temporaries are removed too.
    if (!OtherProcessRunning(std::stol(pid))) RemoveFile(PathText(destination.parent_path() / FileSystemPath(name)));
  }
}

}  // namespace

VersionedInstall InstallVersionedFile(const std::string& source, const std::string& destination) {
  const std::string from = NativePath(source), to = NativePath(destination);
  RemoveStaleCopies(FileSystemPath(to));
  std::error_code ec;
  // Checking existence first keeps equivalent from failing on a missing destination; the same file
  // needs no copy.
  if (fs::exists(FileSystemPath(to), ec) && fs::equivalent(FileSystemPath(from), FileSystemPath(to), ec))
    return {VersionedInstall::Result::Installed, {}};
  if (FileExists(to)) {
    const auto installed = ReadFileVersion(to), offered = ReadFileVersion(from);
    // Only a known installed version strictly newer than a known offered one is kept; equal or
    // unreadable versions are overwritten.
    if (installed && offered && *installed > *offered) return {VersionedInstall::Result::KeptNewer, {}};
  }
  const std::string temp = to + ".~" + std::to_string(CurrentProcessId()) + ".tmp";
  if (!CopyFileTo(from, temp)) {
    RemoveFile(temp);
    return {VersionedInstall::Result::Failed, {}};
  }
  if (!MoveFileTo(temp, to)) return {VersionedInstall::Result::Failed, temp};
  return {VersionedInstall::Result::Installed, {}};
}

}  // namespace platform
