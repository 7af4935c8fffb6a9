// Files and folders. Paths are byte strings; the plug-in builds them with the
// Windows separator in mind, so every function here also accepts '\\' as a
// separator and maps it to '/'.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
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
bool CreateFolders(const std::string& path);
std::optional<std::string> ReadFile(const std::string& path);
// Writes through a temporary file in the same folder renamed over the target,
// so a crash or a full disk never leaves a truncated file behind.
bool WriteFileAtomic(const std::string& path, const std::string& data);
// Like WriteFileAtomic, readable and writable by the owner only.
bool WritePrivateFile(const std::string& path, const std::string& data);
bool AppendFile(const std::string& path, const std::string& data);
bool CopyFileTo(const std::string& from, const std::string& to);  // overwrites
bool MoveFileTo(const std::string& from, const std::string& to);  // overwrites
bool RemoveFile(const std::string& path);
bool IsReadOnly(const std::string& path);
bool SetReadOnly(const std::string& path, bool readOnly);
std::optional<std::uint64_t> FileSize(const std::string& path);
std::vector<std::string> ListFiles(const std::string& folder);       // names, sorted
std::vector<std::string> ListSubFolders(const std::string& folder);  // names, sorted
std::vector<std::string> ListFilesRecursive(const std::string& folder);  // full paths, sorted

enum class SpecialFolder { Desktop, Documents, Templates, UserConfig };
std::string SpecialFolderPath(SpecialFolder which);  // ends in '/'

}  // namespace platform
