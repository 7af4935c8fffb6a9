// The report through a template: the template names the destinations; no
// investigation runs.
#pragma once

namespace sparrel {

// 0 when the composition ran, 1 when the user declined.
int CmdSendEtc();

}  // namespace sparrel
