/*
 * Offline only when KESTRIX_OFFLINE is exactly "1".
 */
#include "platform/network.hpp"

#include <cstdlib>
#include <cstring>

namespace platform {

bool OfflineRequested() {
  const char* off = std::getenv("KESTRIX_OFFLINE");
  return off && std::strcmp(off, "1") == 0;
}

}  // namespace platform
