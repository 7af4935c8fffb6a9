#include "platform/file_version.hpp"

namespace platform {

// Programs carry the version stamp the build embeds.
std::optional<FileVersion> ReadFileVersion(const std::string& path) { return StampedFileVersion(path); }

}  // namespace platform
