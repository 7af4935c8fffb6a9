// The minute tick: statistics saving, cached registrations, block-list refresh.
#pragma once
#include <functional>

namespace sparrel {

struct PeriodicCounters {
  unsigned lockBusyTicks = 0, sheetSaveCounter = 0, listAgeMinutes = 0;
};
PeriodicCounters& Periodic();

// Sends the cached registrations when there are any (set by the registration module).
void SetCachedRegistrationSender(std::function<void()> sender);

int OnEveryMinute();

}  // namespace sparrel
