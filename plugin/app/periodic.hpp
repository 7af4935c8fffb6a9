// The minute tick: statistics saving, cached registrations, block-list refresh.
#pragma once
#include "plugin/filter/registration.hpp"

namespace sparrel {

struct PeriodicCounters {
  unsigned lockBusyTicks = 0, sheetSaveCounter = 0, listAgeMinutes = 0;
};
PeriodicCounters& Periodic();

int OnEveryMinute();

}  // namespace sparrel
