// The settings dialog's button that mails the operation log to the makers.
#pragma once

namespace sparrel {

// Returns 0 when a compose window was opened, 1 when stopped early.
int SendLogToMakers();

}  // namespace sparrel
