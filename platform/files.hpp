// Files and folders. Paths are byte strings; the plug-in builds them with the
// Windows separator in mind, so every function here also accepts '\\' as a
// separator and maps it to '/'.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include "platform/win32/separator.hpp"
#else
#include "platform/posix/separator.hpp"
#endif

namespace platform {

// kSeparator (the separator this platform's folder texts end in) comes from
// the implementation this build uses, included above.

// The path in this platform's own form.
std::string NativePath(const std::string& path);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// True only when nothing at all stands at the path; a file that exists but
// cannot be examined (a folder without search permission) is not absent.
bool PathAbsent(const std::string& path);
bool CreateFolders(const std::string& path);
// The whole file; nullopt when it is missing or cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

// Every save of stored data goes through this one durable write, so that a
// crash, a kill or a full disk at any moment leaves either the old or the new
// contents: the data goes to a new temporary file beside the target (created
// exclusively under a unique name, never through a link), is flushed to disk,
// renamed over the target, and the folder is flushed. The target keeps its
// permissions, and a symbolic link is written through: the file it names gets
// the new contents and the link stays. False when the data could not be
// written; the old file is then untouched and no temporary is left.
bool WriteFileAtomic(const std::string& path, const std::string& data);
// Like WriteFileAtomic, but the file is readable and writable by its owner only.
bool WritePrivateFile(const std::string& path, const std::string& data);
// Start-up clean-up after an interrupted write: removes from `folder` the
// temporaries that writes of files whose names begin with `targetPrefix` left
// behind, unless the process that made one still runs. Returns their names.
std::vector<std::string> RemoveLeftoverTemporaries(const std::string& folder, std::string_view targetPrefix);
// Whether `name` is a temporary file name of the durable write.
bool IsWriteTemporaryName(std::string_view name);

// Fault injection for tests: called after the temporary file is written and
// flushed, before it replaces the target. Returning false fails the write
// there, as a full disk would. An empty function removes the probe.
using WriteProbe = std::function<bool(const std::string& temporaryPath)>;
void SetWriteProbe(WriteProbe probe);

// For the temporary copies of a long operation of another program (an
// installer's staging copies): its names carry the id of the process that
// made them, so that a later run removes a dead run's leftovers and never a
// live one's.
long CurrentProcessId();
// True when a process other than this one runs under `pid`.
bool OtherProcessRunning(long pid);
// Seconds since the file's contents last changed; nullopt when it cannot be examined.
std::optional<std::int64_t> SecondsSinceChange(const std::string& path);
// True when `path` is a symbolic link, whatever it leads to (if anything);
// RemoveFile removes the link itself, never what it leads to.
bool IsLink(const std::string& path);

bool AppendFile(const std::string& path, const std::string& data);
// Replaces a scratch file's contents in place, without the durable write's
// temporary and flushes: for files nobody needs after a crash (a converter's
// output), where a flush per call would only cost time.
bool WriteScratchFile(const std::string& path, const std::string& data);
bool CopyFileTo(const std::string& from, const std::string& to);  // overwrites
bool MoveFileTo(const std::string& from, const std::string& to);  // overwrites
bool RemoveFile(const std::string& path);
// The file's read-only attribute: here its owner's write permission bit is
// clear (whoever runs the program, root included). False for a missing file.
bool IsReadOnly(const std::string& path);
bool SetReadOnly(const std::string& path, bool readOnly);
std::optional<std::uint64_t> FileSize(const std::string& path);
std::vector<std::string> ListFiles(const std::string& folder);       // names, sorted
std::vector<std::string> ListSubFolders(const std::string& folder);  // names, sorted
std::vector<std::string> ListFilesRecursive(const std::string& folder);  // full paths, sorted

enum class SpecialFolder { Desktop, Documents, Templates, UserConfig };
// Ends in '/'. Empty when the user's own folder is unknown (no absolute
// HOME): a shared folder such as /tmp is never offered in its place.
std::string SpecialFolderPath(SpecialFolder which);

}  // namespace platform
