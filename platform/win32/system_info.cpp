/*
 * Gathers facts about the machine: the operating system's true version, the processor's name from
 * the registry, a measured clock rate and physical memory. It also writes debug text to the
 * debugger channel and, when asked, to standard error.
 */
#include <windows.h>
#include <intrin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system_info.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

std::wstring ProcessorValue(const wchar_t* name) {
  wchar_t value[256] = {};
  // In bytes, as RegGetValueW expects; on any failure the caller gets an empty text.
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", name, RRF_RT_REG_SZ,
                   nullptr, value, &size) != ERROR_SUCCESS)
    return {};
  return value;
}

}  // namespace

// The true version (GetVersionEx answers what the program's manifest allows).
std::string OsDescription() {
  using RtlGetVersionProc = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto getVersion =
      ntdll ? reinterpret_cast<RtlGetVersionProc>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
            : nullptr;
  // Plain "Windows" when ntdll or its RtlGetVersion cannot be reached or the call fails.
  if (!getVersion || getVersion(&info) != 0) return "Windows";
  std::string text = "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) +
                     "." + std::to_string(info.dwBuildNumber);
  if (info.szCSDVersion[0]) text += " " + win32::Narrow(info.szCSDVersion);
  return text;
}

std::string CpuName() {
  std::wstring name = ProcessorValue(L"ProcessorNameString");
  while (!name.empty() && name.back() == L' ') name.pop_back();
  // Trailing blanks are cut above, leading ones here: "  X 3.0GHz  " becomes "X 3.0GHz".
  return name.empty() ? "Unknown" : win32::Narrow(name.substr(name.find_first_not_of(L' ')));
}

// Time-stamp ticks over a short busy wait timed by the performance counter.
std::uint64_t CpuClockHz() {
  LARGE_INTEGER frequency{}, start{}, now{};
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return 0;
  QueryPerformanceCounter(&start);
  const std::uint64_t startTicks = __rdtsc();
  do {
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < frequency.QuadPart / 50);
  const std::uint64_t ticks = __rdtsc() - startTicks;
  const auto elapsed = static_cast<std::uint64_t>(now.QuadPart - start.QuadPart);
  // Ticks scaled to one second: 60,000,000 ticks over 200,000 counts at 10,000,000 counts per
  // second give 3,000,000,000 Hz.
  return elapsed ? ticks * static_cast<std::uint64_t>(frequency.QuadPart) / elapsed : 0;
}

MemoryStatus Memory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // All zero when the query fails.
  if (!GlobalMemoryStatusEx(&status)) return {};
  return MemoryStatus{status.ullAvailPhys, status.ullTotalPhys};
}

// The system's debugger channel always; standard error as on other systems.
void DebugOutput(const std::string& text) {
  OutputDebugStringW(win32::Widen(text + "\n").c_str());
  const char* on = std::getenv("KESTRIX_DEBUG_OUTPUT");
  // Only the exact value "1" turns on the copy to standard error.
  if (on && std::strcmp(on, "1") == 0) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace platform
