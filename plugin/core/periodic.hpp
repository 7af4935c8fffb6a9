// The minute tick: statistics saving, cached registrations, block-list refresh.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace sparrel {

struct PeriodicCounters {
  unsigned lockBusyTicks = 0, sheetSaveCounter = 0, listAgeMinutes = 0;
};
PeriodicCounters& Periodic();

// Spam registrations (IP address texts) waiting for the minute tick; kept in
// memory only, so addresses still cached when the host ends are lost.
std::vector<std::string>& RegistrationCache();
// The list server's registration request for these addresses, answering its
// result text ("OK..." or "NG..."); installed by the registration module.
using SpamIpSender = std::function<std::string(const std::vector<std::string>&)>;
void SetSpamIpSender(SpamIpSender sender);

// One tick's share of the cache: the first 99 addresses in ascending text
// order without duplicates are sent, the rest are kept for later ticks.
struct RegistrationBatch {
  std::vector<std::string> send, keep;
};
RegistrationBatch SplitRegistrationCache(std::vector<std::string> cache);

int OnEveryMinute();

}  // namespace sparrel
