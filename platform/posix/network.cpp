/*
 * Reports the network as up when some non-loopback interface with an address is up and running,
 * unless offline use was requested; KESTRIX_OFFLINE set to "0" skips the check and answers true.
 */
#include <ifaddrs.h>
#include <net/if.h>

#include <cstdlib>
#include <cstring>

#include "platform/network.hpp"

namespace platform {

bool SystemNetwork::Connected() {
  if (OfflineRequested()) return false;
  if (const char* off = std::getenv("KESTRIX_OFFLINE"); off && std::strcmp(off, "0") == 0) return true;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next)
    up = i->ifa_addr && (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK);
  ::freeifaddrs(list);
  return up;
}

}  // namespace platform
