// Scratch folders of a program run: made new and empty in the system's
// temporary folder, for this user only where the system has owners.
#pragma once
#include <string>

namespace platform {

// A new folder named PREFIX-SOMETHING that did not exist before; its path
// ends in the separator. "" when none can be made.
std::string MakeTemporaryFolder(const std::string& prefix);

// Removes the folder with everything in it; false when something stays.
bool RemoveFolderTree(const std::string& path);

}  // namespace platform
