/*
 * Converts between proleptic Gregorian dates and day numbers counted from 1 January of year 1,
 * builds the msec and MS-DOS forms of a date-time, and formats dates as text.
 */
#include "plugin/core/date_time.hpp"

#include <cmath>
#include <cstdio>

#include "plugin/core/text.hpp"

namespace sparrel {

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInYear(int y) { return IsLeapYear(y) ? 366 : 365; }

namespace {
// Days before each month's first day, with leap years in the second row; the thirteenth entry is
// the year's length.
constexpr int kMonthStart[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
}

long long DayNumber(int year, int month, int day) {
  const long long y = year - 1;
  // Adds the days of all earlier years and their leap days, then the days before the month; 1
  // January of year 1 gives 0 + 0 + 1 = 1.
  return y * 365 + y / 4 - y / 100 + y / 400 + kMonthStart[IsLeapYear(year)][month - 1] + day;
}

CivilDate DateOfDayNumber(long long n) {
  // Walk 400-, 100-, 4- and 1-year cycles, as the proleptic Gregorian calendar repeats.
  long long d = n - 1;
  int year = 1;
  year += static_cast<int>(d / 146097) * 400;
  d %= 146097;
  // The cap at 3 keeps the last day of a 400-year cycle (d = 146096) in the fourth century. The
  // same cap below keeps 31 December of a leap year in that year.
  long long c = std::min<long long>(d / 36524, 3);
  year += static_cast<int>(c) * 100;
  d -= c * 36524;
  year += static_cast<int>(d / 1461) * 4;
  d %= 1461;
  long long y1 = std::min<long long>(d / 365, 3);
  year += static_cast<int>(y1);
  d -= y1 * 365;
  const auto& starts = kMonthStart[IsLeapYear(year)];
  int month = 1;
  while (month < 12 && d >= starts[month]) ++month;
  return CivilDate{year, month, static_cast<int>(d - starts[month - 1]) + 1};
}

double ToMsec(const platform::DateTime& t) {
  const double ms = ((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.millisecond;
  return static_cast<double>(DayNumber(t.year, t.month, t.day)) * 86400000.0 + ms;
}

std::string MsecText(double msec) { return FloatToText(msec); }

// floor rather than truncation, so -1 ms falls on day -1 and not on day 0.
long long MsecDayNumber(double msec) { return static_cast<long long>(std::floor(msec / 86400000.0)); }

std::int32_t ToDosDateTime(const platform::DateTime& t) {
  // The date packs the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in
  // bits 0 to 4. The time counts seconds in two-second steps, so 59 seconds is stored as 29.
  const std::uint32_t date = static_cast<std::uint32_t>((t.year - 1980) * 512 + t.month * 32 + t.day);
  const std::uint32_t time = static_cast<std::uint32_t>(t.hour * 2048 + t.minute * 32 + t.second / 2);
  return static_cast<std::int32_t>(date << 16 | time);
}

std::string DateText(const CivilDate& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
  return buf;
}

std::string ShortDateLongTime(const platform::DateTime& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

}  // namespace sparrel
