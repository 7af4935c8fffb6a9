// The command dispatcher: the state guards in front of every menu command,
// then the command's handler from the command table.
#pragma once
#include "plugin/host/kxa.h"

namespace sparrel {

// The callback registered for every menu item.
void KX_CALL DispatchCommand(KXHANDLE window, int commandId);
// The dispatcher without the boundary's error handler (tests, gestures).
void RunDispatch(int commandId);

}  // namespace sparrel
