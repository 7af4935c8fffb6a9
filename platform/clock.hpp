// Local date and time and the millisecond tick count. Replaceable so tests
// can set the date (see services.hpp).
#pragma once
#include <cstdint>

namespace platform {

struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 4;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() const = 0;
  virtual std::uint32_t TickCount() const = 0;  // milliseconds, wraps like the 32-bit system count
  virtual void Sleep(std::uint32_t ms) = 0;
};

class SystemClock final : public Clock {
 public:
  DateTime Now() const override;
  std::uint32_t TickCount() const override;
  void Sleep(std::uint32_t ms) override;
};

// A clock that stands still until told to move; Sleep advances it.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime now) : now_(now) {}
  DateTime Now() const override { return now_; }
  std::uint32_t TickCount() const override { return tick_; }
  void Sleep(std::uint32_t ms) override { tick_ += ms; }
  void Set(DateTime now) { now_ = now; }
  void Advance(std::uint32_t ms) { tick_ += ms; }

 private:
  DateTime now_;
  std::uint32_t tick_ = 1000;
};

}  // namespace platform
