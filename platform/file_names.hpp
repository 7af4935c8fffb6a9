// How the mail client's file system names files: the extension of a plug-in
// library, and names that compare without regard to case. On Windows the file
// system itself ignores case; here a path is matched against the disk one
// part at a time, so "plugins/sparrel.ini" finds "PlugIns/Sparrel.ini".
#pragma once
#include <string>

namespace platform {

// What a plug-in library's file name carries (".dll" on Windows).
inline constexpr const char* kLibraryExtension = ".so";

// `path` with every part that exists on disk under another case spelled as
// on disk (an exact match wins; of several others the first in name order).
// Parts that do not exist are kept as given, so the result also names a file
// still to be created. '\\' is read as a separator.
std::string ResolvePathCase(const std::string& path);

// ASCII case-insensitive comparison of two names or paths.
bool SameNameNoCase(const std::string& a, const std::string& b);

}  // namespace platform
