// Date arithmetic and the date-time forms the plug-in stores.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.hpp"
#include "plugin/core/process_state.hpp"

namespace sparrel {

// Days from 1 January of year 1 (that day is 1) to the given date.
long long DayNumber(int year, int month, int day);
CivilDate DateOfDayNumber(long long dayNumber);
bool IsLeapYear(int year);
int DaysInYear(int year);

// The msec form: DayNumber × 86,400,000 + milliseconds since midnight.
double ToMsec(const platform::DateTime& t);
std::string MsecText(double msec);        // written as a float text
long long MsecDayNumber(double msec);     // whole days of the msec form

// MS-DOS file date of local time: high 16 bits the date, low 16 the time.
std::int32_t ToDosDateTime(const platform::DateTime& t);

std::string DateText(const CivilDate& d);  // "yyyy/mm/dd"
// The system's short date and long time: "yyyy/mm/dd" and "h:nn:ss".
std::string ShortDateLongTime(const platform::DateTime& t);

}  // namespace sparrel
