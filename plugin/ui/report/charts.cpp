/*
 * Reads the statistics grid's text cells into weekly and monthly figures and builds the two chart
 * models from them. Column 0 of each row holds its name and day columns start at 1; the date row
 * gives each column's date. WeekOf, MonthSums and RowMaximum give the numbers, and WeekChart and
 * MonthChart place them on x axes of day numbers, with one label per point.
 */
#include "plugin/ui/report/charts.hpp"

#include <algorithm>
#include <cstdio>

#include "plugin/core/text.hpp"
#include "plugin/filter/statistics.hpp"

namespace sparrel {
namespace {

// Column 0 is excluded as the row name; a cell outside the grid or not a whole number gives 0.
long long CellValue(const ReportCells& cells, int row, int column) {
  if (row < 0 || row >= static_cast<int>(cells.size()) || column < 1 ||
      column >= static_cast<int>(cells[static_cast<std::size_t>(row)].size()))
    return 0;
  return TryInteger(cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]).value_or(0);
}

// Counts columns from the first row only; rows of other lengths are guarded by CellValue.
int Columns(const ReportCells& cells) { return cells.empty() ? 0 : static_cast<int>(cells.front().size()); }

platform::forms::ChartSeries Series(const char* name, unsigned rgb) { return {name, rgb, {}}; }

}  // namespace

WeekFigures WeekOf(const ReportCells& cells, const CivilDate& end, int endColumn) {
  WeekFigures week;
  week.endDay = DayNumber(end.year, end.month, end.day);
  // Fills from the end backwards: with endColumn 3, indexes 0..3 read columns -3..0 and get 0, and
  // indexes 4..6 read columns 1..3.
  for (int i = 0; i < 7; ++i) {
    week.spam[static_cast<std::size_t>(6 - i)] = CellValue(cells, kRowSpam, endColumn - i);
    week.received[static_cast<std::size_t>(6 - i)] = CellValue(cells, kRowReceived, endColumn - i);
  }
  return week;
}

std::array<long long, 12> MonthSums(const ReportCells& cells, int row) {
  std::array<long long, 12> sums{};
  for (int c = 1; c < Columns(cells); ++c) {
    const auto date = kRowDate < static_cast<int>(cells.size()) ? DateOfCell(cells[kRowDate][static_cast<std::size_t>(c)])
                                                                 : std::nullopt;
    // Columns without a readable date are skipped; the sums run over every year in the grid, keyed
    // by month alone.
    if (date) sums[static_cast<std::size_t>(date->month - 1)] += CellValue(cells, row, c);
  }
  return sums;
}

long long RowMaximum(const ReportCells& cells, int row) {
  long long largest = 0;
  // Starting at 0 keeps the result at least 0, even for a row of negative values.
  for (int c = 1; c < Columns(cells); ++c) largest = std::max(largest, CellValue(cells, row, c));
  return largest;
}

std::optional<CivilDate> DateOfCell(const std::string& text) {
  // Only the fixed width is accepted, so "2024/1/5" is rejected; the day is checked only against
  // 1..31.
  if (text.size() != 10 || text[4] != '/' || text[7] != '/') return std::nullopt;
  const auto y = TryInteger(text.substr(0, 4)), m = TryInteger(text.substr(5, 2)), d = TryInteger(text.substr(8, 2));
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
  CivilDate date;
  date.year = static_cast<int>(*y);
  date.month = static_cast<int>(*m);
  date.day = static_cast<int>(*d);
  return date;
}

platform::forms::Chart WeekChart(const WeekFigures& week, long long yMax) {
  platform::forms::Chart chart;
  chart.title = "Week History";
  chart.yTitle = "Count";
  // The x axis spans the seven day numbers ending at endDay; yMax comes from the caller, for
  // example from RowMaximum.
  chart.xMin = static_cast<double>(week.endDay - 6);
  chart.xMax = static_cast<double>(week.endDay);
  chart.labelsTurned = true;
  chart.yMax = static_cast<double>(yMax);
  auto spam = Series("SpamMail", kSpamColor), received = Series("ReceivedMail", kReceivedColor);
  for (int i = 0; i < 7; ++i) {
    const double day = static_cast<double>(week.endDay - 6 + i);
    spam.points.push_back({day, static_cast<double>(week.spam[static_cast<std::size_t>(i)])});
    received.points.push_back({day, static_cast<double>(week.received[static_cast<std::size_t>(i)])});
    chart.xLabels.push_back({day, DateText(DateOfDayNumber(week.endDay - 6 + i))});
  }
  chart.series = {spam, received};
  return chart;
}

platform::forms::Chart MonthChart(const std::array<long long, 12>& spamSums,
                                  const std::array<long long, 12>& receivedSums, int year) {
  platform::forms::Chart chart;
  chart.title = "Month History";
  chart.width = 760;  // room for twelve "yyyy/MM" labels side by side
  chart.yTitle = "Count";
  chart.xMin = static_cast<double>(DayNumber(year, 1, 1));
  // Points sit on the first of each month, so December's point lies on the right edge.
  chart.xMax = static_cast<double>(DayNumber(year, 12, 1));
  auto spam = Series("SpamMail", kSpamColor), received = Series("ReceivedMail", kReceivedColor);
  for (int m = 1; m <= 12; ++m) {
    const double day = static_cast<double>(DayNumber(year, m, 1));
    spam.points.push_back({day, static_cast<double>(spamSums[static_cast<std::size_t>(m - 1)])});
    received.points.push_back({day, static_cast<double>(receivedSums[static_cast<std::size_t>(m - 1)])});
    char label[16];
    std::snprintf(label, sizeof label, "%04d/%02d", year, m);
    chart.xLabels.push_back({day, label});
  }
  chart.series = {spam, received};
  return chart;
}

}  // namespace sparrel
