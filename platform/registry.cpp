#include "platform/registry.hpp"

#include <cstdlib>

#include "platform/files.hpp"
#include "platform/profile.hpp"

namespace platform {
namespace {
std::string HivePath(Hive hive) {
  return RegistryFolder() + (hive == Hive::CurrentUser ? "HKCU.ini" : "HKLM.ini");
}
}  // namespace

std::string RegistryFolder() {
  const char* env = std::getenv("KESTRIX_REGISTRY");
  std::string folder = env && *env ? env : SpecialFolderPath(SpecialFolder::UserConfig) + "kestrix-registry";
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::optional<std::string> RegistryRead(Hive hive, const std::string& key, const std::string& name) {
  return Profile::Load(HivePath(hive)).Find(key, name);
}

bool RegistryWrite(Hive hive, const std::string& key, const std::string& name, const std::string& value) {
  CreateFolders(RegistryFolder());
  return WriteProfileValue(HivePath(hive), key, name, value);
}

bool RegistryKeyExists(Hive hive, const std::string& key) { return Profile::Load(HivePath(hive)).HasSection(key); }

}  // namespace platform
