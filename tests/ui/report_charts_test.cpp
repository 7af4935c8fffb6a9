#include <gtest/gtest.h>

#include <cstdint>

#include "platform/files.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/ui/report/charts.hpp"
#include "plugin/ui/settings/report_page.hpp"
#include "tests/support/bitmap_file.hpp"
#include "tests/ui/pages_fixture.hpp"

namespace sparrel::test {
namespace {

CivilDate Date(int y, int m, int d) {
  CivilDate date;
  date.year = y;
  date.month = m;
  date.day = d;
  return date;
}

// Column 1 holds 1 January. A week ending there starts on 2026/12/26, and the six days before the
// year read 0, so only the last point carries 5 and 8.
TEST(ReportCharts, TheWeekOnTheFirstOfJanuaryShowsTheDaysBeforeTheYearAsZero) {
  auto cells = MakeReportSheet(2027).cells;
  cells[kRowSpam][1] = "5";
  cells[kRowReceived][1] = "8";
  const auto week = WeekOf(cells, Date(2027, 1, 1), 1);
  EXPECT_EQ(week.spam, (std::array<long long, 7>{0, 0, 0, 0, 0, 0, 5}));
  EXPECT_EQ(week.received, (std::array<long long, 7>{0, 0, 0, 0, 0, 0, 8}));
  const auto chart = WeekChart(week, 8);
  ASSERT_EQ(chart.series.size(), 2u);
  EXPECT_EQ(chart.series[0].name, "SpamMail");
  EXPECT_EQ(chart.series[0].rgb, kSpamColor);
  EXPECT_EQ(chart.series[1].name, "ReceivedMail");
  EXPECT_EQ(chart.xLabels.front().text, "2026/12/26");
  EXPECT_EQ(chart.xLabels.back().text, "2027/01/01");
  EXPECT_EQ(chart.xMax - chart.xMin, 6);
}

// The column is the day of the leap year: 31 and 32 are 31 January and 1 February, 60 and 61 are
// 29 February and 1 March, and 100 falls in April. The sums are January 2, February 3 + 4 = 7,
// March 0 for "x", April -1 and December 6.
TEST(ReportCharts, MonthSumsFollowTheDateRowAndCountOtherTextAsZero) {
  auto cells = MakeReportSheet(2028).cells;  // a leap year
  cells[kRowSpam][31] = "2";    // 31 January
  cells[kRowSpam][32] = "3";    // 1 February
  cells[kRowSpam][60] = "4";    // 29 February
  cells[kRowSpam][61] = "x";    // 1 March, not a number
  cells[kRowSpam][366] = "6";   // 31 December
  cells[kRowSpam][100] = "-1";  // a correction
  const auto sums = MonthSums(cells, kRowSpam);
  EXPECT_EQ(sums, (std::array<long long, 12>{2, 7, 0, -1, 0, 0, 0, 0, 0, 0, 0, 6}));
  const auto chart = MonthChart(sums, MonthSums(cells, kRowReceived), 2028);
  EXPECT_EQ(chart.xLabels.front().text, "2028/01");
  EXPECT_EQ(chart.xLabels.back().text, "2028/12");
  // Each month is plotted at the day number of its first day, so the x range runs from 1 January
  // to 1 December.
  EXPECT_EQ(chart.xMin, static_cast<double>(DayNumber(2028, 1, 1)));
  EXPECT_EQ(chart.xMax, static_cast<double>(DayNumber(2028, 12, 1)));
}

class ReportView : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadReportSheetAtStart();
    auto& sheet = Statistics();
    // Spam and received counts of the week ending today (15 December, day 349).
    for (int i = 0; i < 7; ++i) {
      sheet.cells[kRowSpam][static_cast<std::size_t>(343 + i)] = std::to_string(kSpam[i]);
      sheet.cells[kRowReceived][static_cast<std::size_t>(343 + i)] = std::to_string(kSpam[i] + 10);
    }
    // Column 100 is 10 April. At 40 it is larger than any received count in the week, and the week
    // chart's yMax of 40 follows it.
    sheet.cells[kRowReceived][100] = "40";  // the year's largest count of received mail
    dialog.Build(page);
    dialog.Fill(page, Settings{});
    ASSERT_EQ(dialog.form().ChoosePage(kPageReport), "");
  }
  static constexpr long long kSpam[7] = {3, 0, 12, 7, 20, 1, 9};
  PluginEnvironment env;
  DialogStandIn dialog;
  ReportPage page;
};

// Leaving the report page, coming back and filling again still gives 12 month points, so drawing
// again does not add points. December sums to 52 spam and 52 + 70 = 122 received, and April holds
// the 40.
TEST_F(ReportView, ThePageChangeDrawsTodaysWeekAndTheMonthsWithoutAddingPointsOnTheNextShow) {
  const auto& week = page.WeekChart();
  ASSERT_EQ(week.series[0].points.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(week.series[0].points[static_cast<std::size_t>(i)].y, kSpam[i]);
  EXPECT_EQ(week.xLabels.back().text, "2026/12/15");
  EXPECT_EQ(week.yMax, 40);

  ASSERT_EQ(dialog.form().ChoosePage(kPageAbout), "");
  ASSERT_EQ(dialog.form().ChoosePage(kPageReport), "");
  dialog.Fill(page, Settings{});
  const auto& month = page.MonthChart();
  ASSERT_EQ(month.series.size(), 2u);
  EXPECT_EQ(month.series[0].points.size(), 12u);
  EXPECT_EQ(month.series[0].points[11].y, 52);  // 3 + 0 + 12 + 7 + 20 + 1 + 9
  EXPECT_EQ(month.series[1].points[11].y, 122);
  EXPECT_EQ(month.series[1].points[3].y, 40);
}

// A double-click on column 4 makes it the week's end. Left stops at column 2 and Right stops at
// 365. At 364 (30 December) the last spam point is 0, because only 343 to 349 were written. On the
// month tab neither Left nor a double-click moves the week.
TEST_F(ReportView, ArrowsAndDoubleClickMoveTheWeekOnlyOnTheWeekTabAndStopAtTheEnds) {
  auto& form = dialog.form();
  ASSERT_EQ(form.DoubleClick("XlsStringGrid1", 2, 4), "");
  EXPECT_EQ(page.WeekEndColumn(), 4);
  EXPECT_EQ(page.WeekChart().xLabels.back().text, "2026/01/04");
  ASSERT_EQ(form.Click("ReportLeft"), "");
  ASSERT_EQ(form.Click("ReportLeft"), "");
  EXPECT_EQ(page.WeekEndColumn(), 2);
  ASSERT_EQ(form.Click("ReportLeft"), "");
  EXPECT_EQ(page.WeekEndColumn(), 2);
  EXPECT_EQ(page.WeekChart().xLabels.back().text, "2026/01/02");

  ASSERT_EQ(form.DoubleClick("XlsStringGrid1", 2, 365), "");
  ASSERT_EQ(form.Click("ReportRight"), "");
  EXPECT_EQ(page.WeekEndColumn(), 365);
  ASSERT_EQ(form.Click("ReportLeft"), "");
  EXPECT_EQ(page.WeekEndColumn(), 364);
  EXPECT_EQ(page.WeekChart().series[0].points.back().y, 0);

  ASSERT_EQ(form.ChoosePage("ReportMonthTab"), "");
  ASSERT_EQ(form.Click("ReportLeft"), "");
  ASSERT_EQ(form.DoubleClick("XlsStringGrid1", 2, 10), "");
  EXPECT_EQ(page.WeekEndColumn(), 364);
}

TEST_F(ReportView, TheSavedBitmapShowsTheRedSeriesWhereTheFiguresSay) {
  const std::string target = env.Root() + "week.bmp";
  // The scripted host answers the save dialog with this file.
  dialog.formHost.saveFiles = {target};
  ASSERT_EQ(dialog.form().Click("ReportSaveBmp"), "");
  ASSERT_EQ(dialog.formHost.saveRequests.at(0).defaultExt, ".bmp");
  EXPECT_EQ(platform::Cp932ToUtf8(dialog.formHost.saveRequests[0].filter), "BMPﾌｧｲﾙ(*.bmp)|*.bmp");
  const Bitmap bmp = ReadBitmap(target);
  const auto& chart = page.WeekChart();
  ASSERT_EQ(bmp.width, chart.width);
  ASSERT_EQ(bmp.height, chart.height);
  const auto frame = platform::forms::LayOutChart(chart);
  for (int i = 0; i < 7; ++i) {
    const int x = static_cast<int>(frame.X(static_cast<double>(DayNumber(2026, 12, 9 + i))));
    // Each day's x gets the spam colour at the spam count and the received colour at the count
    // plus 10.
    EXPECT_EQ(bmp.Pixel(x, static_cast<int>(frame.Y(static_cast<double>(kSpam[i])))), kSpamColor) << "day " << 9 + i;
    EXPECT_EQ(bmp.Pixel(x, static_cast<int>(frame.Y(static_cast<double>(kSpam[i] + 10)))), kReceivedColor);
  }
  // Nothing red at the top of the plot, where a point of 40 would be.
  EXPECT_NE(bmp.Pixel(static_cast<int>(frame.X(static_cast<double>(DayNumber(2026, 12, 13)))), static_cast<int>(frame.Y(40))),
            kSpamColor);

  // The month tab saves the month chart.
  const std::string monthTarget = env.Root() + "month.bmp";
  ASSERT_EQ(dialog.form().ChoosePage("ReportMonthTab"), "");
  dialog.formHost.saveFiles = {monthTarget};
  ASSERT_EQ(dialog.form().Click("ReportSaveBmp"), "");
  const Bitmap month = ReadBitmap(monthTarget);
  const auto monthFrame = platform::forms::LayOutChart(page.MonthChart());
  EXPECT_EQ(month.Pixel(static_cast<int>(monthFrame.X(static_cast<double>(DayNumber(2026, 12, 1)))),
                        static_cast<int>(monthFrame.Y(52))),
            kSpamColor);
}

}  // namespace
}  // namespace sparrel::test
