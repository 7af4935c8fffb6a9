// Folder operations of the installer: one-level creation, removal of a folder
// left empty, and the two questions that keep file operations inside their
// folder: is this the same folder, and where does a path lead once links are
// followed.
#pragma once
#include <string>

namespace platform {

// Creates `path` when its parent exists (one level, as the system's folder
// creation does); true when `path` is a folder afterwards.
bool CreateFolder(const std::string& path);
// Removes `path` when it is a folder with no entries; true when removed.
bool RemoveFolderIfEmpty(const std::string& path);
bool FolderIsEmpty(const std::string& path);
// Both name one folder on disk, or (when either is missing) the same text
// without regard to case and trailing separators.
bool SameFolder(const std::string& a, const std::string& b);
// True when `path`, with every link of its existing part followed, lies below
// `folder` (itself resolved the same way). A link that leads out is caught
// here, where a check of the text alone would pass it.
bool LeadsInside(const std::string& path, const std::string& folder);

}  // namespace platform
