// The system clock: local time, and the millisecond count taken from the
// performance counter, which (unlike the 32-bit tick count) does not move in
// 10-16 ms steps; it wraps as the system's count does.
#include <windows.h>

#include "platform/clock.hpp"

namespace platform {

DateTime SystemClock::Now() const {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  return DateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek};
}

std::uint32_t SystemClock::TickCount() const {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f{};
    return ::QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 0;
  }();
  LARGE_INTEGER now{};
  if (frequency == 0 || !::QueryPerformanceCounter(&now)) return static_cast<std::uint32_t>(::GetTickCount64());
  // Whole seconds and the rest apart, so that the product cannot overflow.
  const LONGLONG seconds = now.QuadPart / frequency, rest = now.QuadPart % frequency;
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(seconds) * 1000u +
                                    static_cast<unsigned long long>(rest * 1000 / frequency));
}

void SystemClock::Sleep(std::uint32_t ms) { ::Sleep(ms); }

}  // namespace platform
