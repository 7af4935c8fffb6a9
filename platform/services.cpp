/*
 * Each service is a process-wide pointer that falls back to a static default while it is null.
 * Setting nullptr restores that default.
 */
#include "platform/services.hpp"

namespace platform {
namespace {
SystemClock defaultClock;
HeadlessUi defaultUi;
SystemNetwork defaultNetwork;
Clock* currentClock = nullptr;
Ui* currentUi = nullptr;
Network* currentNetwork = nullptr;
}  // namespace

// The setters do no ownership transfer, so the object set must outlive every call through these
// accessors.
Clock& clock() { return currentClock ? *currentClock : defaultClock; }
void SetClock(Clock* c) { currentClock = c; }
Ui& ui() { return currentUi ? *currentUi : defaultUi; }
void SetUi(Ui* u) { currentUi = u; }
Network& network() { return currentNetwork ? *currentNetwork : defaultNetwork; }
void SetNetwork(Network* n) { currentNetwork = n; }

}  // namespace platform
