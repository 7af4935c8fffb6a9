/*
 * Reaches the shared state through the current owner and maps GettingTime to a refresh interval.
 */
#include "plugin/core/process_state.hpp"

#include "plugin/core/process_object.hpp"

namespace sparrel {

ProcessState& State() { return ProcessObject<ProcessState>::Current(); }

void ResetState() { State() = ProcessState{}; }

int RefreshMinutes(int gettingTime) {
  // For example, GettingTime 3 gives 10 minutes; -1 or 10 gives 100.
  if (gettingTime < 0 || gettingTime >= static_cast<int>(kRefreshMinutes.size())) return kFallbackRefreshMinutes;
  return kRefreshMinutes[static_cast<std::size_t>(gettingTime)];
}

}  // namespace sparrel
