/*
 * Reads wall-clock time as local calendar fields and a millisecond tick from the monotonic clock.
 */
#include <time.h>

#include "platform/clock.hpp"

namespace platform {

DateTime SystemClock::Now() const {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  // tm_year counts from 1900 and tm_mon from 0. Milliseconds come from the nanoseconds.
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000), local.tm_wday};
}

std::uint32_t SystemClock::TickCount() const {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Truncated to 32 bits, the tick wraps about every 49.7 days.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

void SystemClock::Sleep(std::uint32_t ms) {
  // 1500 ms becomes 1 s and 500000000 ns. A signal cuts the sleep short, since the rest is not
  // resumed.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  ::nanosleep(&ts, nullptr);
}

}  // namespace platform
