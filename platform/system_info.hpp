// A description of this machine for the log's start banner, and the debugger
// output channel.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

std::string OsDescription();  // e.g. "Linux 6.1.0 (Debian GNU/Linux 12 (bookworm))"
std::string CpuName();
std::uint64_t CpuClockHz();
struct MemoryStatus {
  std::uint64_t availableBytes = 0, totalBytes = 0;
};
MemoryStatus Memory();

// The debugger output channel: written to standard error when
// KESTRIX_DEBUG_OUTPUT=1, dropped otherwise.
void DebugOutput(const std::string& text);

}  // namespace platform
