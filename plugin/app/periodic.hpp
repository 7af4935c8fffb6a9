// The minute tick: statistics saving, cached registrations, block-list refresh.
#pragma once
#include "plugin/listsvc/registration_cache.hpp"

namespace sparrel {

struct PeriodicCounters {
  unsigned lockBusyTicks = 0, sheetSaveCounter = 0, listAgeMinutes = 0;
};
PeriodicCounters& Periodic();

int OnEveryMinute();

}  // namespace sparrel
