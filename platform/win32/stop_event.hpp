// The named event through which one program of ours asks another to stop
// (ChildProcess::Stop to a StopWatcher): it works where no console joins the
// two, as for a server started by a test without one.
#pragma once
#include <windows.h>

#include <string>

namespace platform::win32 {

inline std::wstring StopEventName(DWORD processId) { return L"Local\\SparrelStopRequest." + std::to_wstring(processId); }

}  // namespace platform::win32
