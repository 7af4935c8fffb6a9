/*
 * Tests the report page's grid against the statistics sheet. After loading, the grid has a names
 * column plus one column per day and today selected, and it takes in new counts at each page
 * change. It selects no day when the sheet was never loaded. On a page change after the year has
 * turned, it saves the old sheet and loads the next year's file.
 */
#include "plugin/ui/settings/report_page.hpp"

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "plugin/filter/statistics.hpp"
#include "tests/ui/pages_fixture.hpp"

namespace sparrel::test {
namespace {

TEST(ReportPage, TheGridShowsTheSheetWithTodaySelectedAndFollowsItAtEveryPageChange) {
  PluginEnvironment env;  // 15 December 2026: day 349
  LoadReportSheetAtStart();
  DialogStandIn dialog;
  ReportPage page;
  dialog.Build(page);
  dialog.Fill(page, Settings{});
  const auto& grid = dialog.At("XlsStringGrid1").grid;
  ASSERT_EQ(grid.Rows(), kReportRows);
  // Column 0 holds the row names and columns 1 to 365 the days, hence 366.
  EXPECT_EQ(grid.Cols(), 366);
  EXPECT_EQ(grid.rows[kRowDate][349], "2026/12/15");
  EXPECT_EQ(grid.col, 349);
  EXPECT_EQ(page.WeekEndColumn(), 349);

  // The count reaches the grid only when the page is chosen again.
  AddReportCount(kRowSpamCop, 2);
  ASSERT_EQ(dialog.form().ChoosePage(kPageReport), "");
  EXPECT_EQ(grid.rows[kRowSpamCop][349], "2");
  ASSERT_EQ(dialog.form().ChoosePage("ReportMonthTab"), "");
  // Filling again resets the inner tabs to the week tab, whatever was chosen before.
  dialog.Fill(page, Settings{});  // the next show starts on the week
  EXPECT_EQ(dialog.At("ReportPages").ActivePage()->name, "ReportWeekTab");
}

TEST(ReportPage, ASheetNotSetUpSelectsNoDay) {
  PluginEnvironment env;
  DialogStandIn dialog;
  ReportPage page;
  dialog.Build(page);
  dialog.Fill(page, Settings{});  // a dialog shown before the start-up read the sheet
  // With no sheet, no column is selected (-1) and the week ends at column 0.
  EXPECT_EQ(dialog.At("XlsStringGrid1").grid.col, -1);
  EXPECT_EQ(page.WeekEndColumn(), 0);
}

TEST(ReportPage, AfterTheYearChangedThePageChangeSavesTheOldSheetAndSwitchesToTheNewYearsFile) {
  PluginEnvironment env({2026, 12, 31, 23, 50, 0, 0, 4});
  CurrentSettings().logging = "True";
  LoadReportSheetAtStart();
  DialogStandIn dialog;
  ReportPage page;
  dialog.Build(page);
  // The count lands in the old year's last day, column 365, and is held only in memory until the
  // page change saves it.
  AddReportCount(kRowSpam, 4);  // not yet saved by the periodic save
  auto nextYear = MakeReportSheet(2027);
  nextYear.cells[kRowSpam][1] = "9";
  // The next year's file already exists with a value in its first day, so the grid must come from
  // that file rather than from a fresh sheet.
  ASSERT_TRUE(platform::WriteFileAtomic(ReportFilePath(2027), ReportSheetToCsv(nextYear)));

  env.clock().Set({2027, 1, 1, 0, 10, 0, 0, 5});
  ASSERT_EQ(dialog.form().ChoosePage(kPageReport), "");
  EXPECT_EQ(Statistics().year, 2027);
  const auto& grid = dialog.At("XlsStringGrid1").grid;
  EXPECT_EQ(grid.Cols(), 366);
  EXPECT_EQ(grid.rows[kRowSpam][1], "9");
  // The first day of the new year is selected.
  EXPECT_EQ(grid.col, 1);
  const auto old = ParseReportSheet(platform::ReadFile(ReportFilePath(2026)).value_or(""), 2026);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->cells[kRowSpam][365], "4");
  const std::string log = env.PluginFile("Sparrel.log");
  EXPECT_NE(log.find(" [PageChange]Now 2027 Old 2026"), std::string::npos) << log;
  EXPECT_NE(log.find(" [PageChange]Path=" + ReportFilePath(2027)), std::string::npos);
}

}  // namespace
}  // namespace sparrel::test
