/*
 * Picks the folder for the substitute's state: the KESTRIX_REGISTRY folder with a separator
 * ensured at its end, else a folder under the user's configuration folder.
 */
#include "platform/registry.hpp"

#include <cstdlib>

#include "platform/files.hpp"

namespace platform {

std::string RegistryFolder() {
  const char* env = std::getenv("KESTRIX_REGISTRY");
  if (env && *env) {
    std::string folder = env;
    if (folder.back() != '/' && folder.back() != kSeparator) folder += kSeparator;
    return folder;
  }
  const std::string config = SpecialFolderPath(SpecialFolder::UserConfig);
  // Empty when the configuration folder is unknown.
  return config.empty() ? std::string() : config + "kestrix-registry" + kSeparator;
}

}  // namespace platform
