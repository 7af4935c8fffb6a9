// The system clock's fields, against the C library's own local time.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.hpp"

namespace {

TEST(SystemClock, LocalTimeFieldsMatchTheCLibrary) {
  platform::SystemClock clock;
  for (int attempt = 0; attempt < 2; ++attempt) {  // once more if a minute turned in between
    const std::time_t before = std::time(nullptr);
    const platform::DateTime now = clock.Now();
    const std::time_t after = std::time(nullptr);
    const std::tm local = *std::localtime(&before);
    if (before / 60 != after / 60) continue;
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_EQ(now.month, local.tm_mon + 1);
    EXPECT_EQ(now.day, local.tm_mday);
    EXPECT_EQ(now.dayOfWeek, local.tm_wday);
    EXPECT_EQ(now.hour, local.tm_hour);
    EXPECT_EQ(now.minute, local.tm_min);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LT(now.millisecond, 1000);
    return;
  }
}

TEST(SystemClock, TickCountMovesForwardInMilliseconds) {
  platform::SystemClock clock;
  const std::uint32_t start = clock.TickCount();
  clock.Sleep(20);
  const std::uint32_t spent = clock.TickCount() - start;
  EXPECT_GE(spent, 19u);        // a millisecond count, not a coarser unit
  EXPECT_LT(spent, 60000u);     // nor a finer one
}

}  // namespace
