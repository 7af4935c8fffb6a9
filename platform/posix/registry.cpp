// The file-backed hives of the registry substitute.
#include "platform/registry.hpp"

#include "platform/files.hpp"
#include "platform/profile.hpp"

namespace platform {
namespace {
std::string HivePath(Hive hive) {
  return RegistryFolder() + (hive == Hive::CurrentUser ? "HKCU.ini" : "HKLM.ini");
}
}  // namespace

// Without a folder of the user's own there is no registry: nothing is read,
// and nothing is written to a shared folder in its place.
std::optional<std::string> RegistryRead(Hive hive, const std::string& key, const std::string& name) {
  if (RegistryFolder().empty()) return std::nullopt;
  return Profile::Load(HivePath(hive)).Find(key, name);
}

bool RegistryWrite(Hive hive, const std::string& key, const std::string& name, const std::string& value) {
  if (RegistryFolder().empty()) return false;
  CreateFolders(RegistryFolder());
  return WriteProfileValue(HivePath(hive), key, name, value);
}

bool RegistryKeyExists(Hive hive, const std::string& key) {
  return !RegistryFolder().empty() && Profile::Load(HivePath(hive)).HasSection(key);
}

}  // namespace platform
