// How the mail client's file system names files: the extension of a plug-in
// library, and names that compare without regard to case. On Windows the file
// system itself ignores case; here a path is matched against the disk one
// part at a time, so "plugins/sparrel.ini" finds "PlugIns/Sparrel.ini".
#pragma once
#include <filesystem>
#include <string>

namespace platform {

// What a plug-in library's file name carries (".dll" on Windows).
#if defined(_WIN32)
inline constexpr const char* kLibraryExtension = ".dll";
#else
inline constexpr const char* kLibraryExtension = ".so";
#endif

// `path` with every part that exists on disk under another case spelled as
// on disk (an exact match wins; of several others the first in name order).
// Parts that do not exist are kept as given, so the result also names a file
// still to be created. '\\' is read as a separator.
std::string ResolvePathCase(const std::string& path);

// ASCII case-insensitive comparison of two names or paths.
bool SameNameNoCase(const std::string& a, const std::string& b);

// A path text of the platform layer (in its own code page, either separator)
// as a path of the standard library's file system functions, and back.
std::filesystem::path FileSystemPath(const std::string& path);
std::string PathText(const std::filesystem::path& path);

}  // namespace platform
