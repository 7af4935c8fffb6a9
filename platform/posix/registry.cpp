// The file-backed hives of the registry substitute.
#include "platform/registry.hpp"

#include <vector>

#include "platform/file_names.hpp"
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

// The key's section and the sections of the keys below it; the file is left
// untouched when none is there.
bool RegistryDeleteKey(Hive hive, const std::string& key) {
  if (RegistryFolder().empty()) return true;
  const std::string path = HivePath(hive);
  const std::string below = key + "\\";
  const auto doomed = [&](const std::string& section) {
    return SameNameNoCase(section, key) ||
           (section.size() > below.size() && SameNameNoCase(section.substr(0, below.size()), below));
  };
  std::vector<std::string> sections;
  for (const auto& section : Profile::Load(path).Sections())
    if (doomed(section)) sections.push_back(section);
  if (sections.empty()) return true;
  return ChangeProfile(path, [&](Profile& profile) {
    for (const auto& section : sections) profile.RemoveSection(section);
  });
}

}  // namespace platform
