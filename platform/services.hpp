// The replaceable services of the platform layer. The platform library is a
// shared library, so the mail client and every plug-in of one process see
// the same services, as they would see one desktop. Setters take a pointer
// the caller keeps alive; nullptr puts the default back.
#pragma once
#include "platform/clock.hpp"
#include "platform/network.hpp"
#include "platform/ui.hpp"

namespace platform {

Clock& clock();
void SetClock(Clock* clock);
Ui& ui();
void SetUi(Ui* ui);
Network& network();
void SetNetwork(Network* network);

}  // namespace platform
