// The report page's two charts from the statistics grid: the figures (pure,
// for tests) and the chart models the picture library draws.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/chart.hpp"
#include "plugin/core/date_time.hpp"

namespace sparrel {

using ReportCells = std::vector<std::vector<std::string>>;  // [row][column]

// Seven days ending with `end`, taken from the grid's columns `endColumn`-6
// .. `endColumn`; index 6 is the end day. A column outside the grid or a cell
// that is not a whole number gives 0.
struct WeekFigures {
  long long endDay = 0;  // DayNumber of the end date
  std::array<long long, 7> spam{}, received{};
};
WeekFigures WeekOf(const ReportCells& cells, const CivilDate& end, int endColumn);

// Sums of `row` by the month of each column's "yyyy/mm/dd" date; index 0 is January.
std::array<long long, 12> MonthSums(const ReportCells& cells, int row);

// The largest whole number of `row` over the day columns, at least 0.
long long RowMaximum(const ReportCells& cells, int row);

// "yyyy/mm/dd" read as a date; nullopt for any other text.
std::optional<CivilDate> DateOfCell(const std::string& text);

inline constexpr unsigned kSpamColor = 0xFF0000, kReceivedColor = 0x0000FF;

platform::forms::Chart WeekChart(const WeekFigures& week, long long yMax);
platform::forms::Chart MonthChart(const std::array<long long, 12>& spam, const std::array<long long, 12>& received,
                                  int year);

}  // namespace sparrel
