/*
 * Reports offline when that is requested, online when the offline variable is exactly "0", and
 * otherwise the system's connected state unless it is marked offline.
 */
#include <windows.h>
#include <wininet.h>

#include <cstdlib>
#include <cstring>

#include "platform/network.hpp"

namespace platform {

bool SystemNetwork::Connected() {
  if (OfflineRequested()) return false;
  if (const char* off = std::getenv("KESTRIX_OFFLINE"); off && std::strcmp(off, "0") == 0) return true;
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) && !(flags & INTERNET_CONNECTION_OFFLINE);
}

}  // namespace platform
