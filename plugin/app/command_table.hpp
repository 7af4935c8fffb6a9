// The command table: which feature's handler each menu command, gesture and
// exported entry point runs. Filled by the start-up.
#pragma once
#include "plugin/core/commands.hpp"

namespace sparrel {

CommandHandlers& Handlers();
void FillCommandTable();

}  // namespace sparrel
