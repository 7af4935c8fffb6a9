#include "plugin/ui/settings/report_page.hpp"

#include <gtest/gtest.h>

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
  EXPECT_EQ(grid.Cols(), 366);
  EXPECT_EQ(grid.rows[kRowDate][349], "2026/12/15");
  EXPECT_EQ(grid.col, 349);
  EXPECT_EQ(page.WeekEndColumn(), 349);

  AddReportCount(kRowSpamCop, 2);
  ASSERT_EQ(dialog.form().ChoosePage(kPageReport), "");
  EXPECT_EQ(grid.rows[kRowSpamCop][349], "2");
  ASSERT_EQ(dialog.form().ChoosePage("ReportMonthTab"), "");
  dialog.Fill(page, Settings{});  // the next show starts on the week
  EXPECT_EQ(dialog.At("ReportPages").ActivePage()->name, "ReportWeekTab");
}

TEST(ReportPage, ASheetNotSetUpOrOfLastYearSelectsNoDayBeyondIt) {
  PluginEnvironment env;
  DialogStandIn dialog;
  ReportPage page;
  dialog.Build(page);
  dialog.Fill(page, Settings{});  // a dialog shown before the start-up read the sheet
  EXPECT_EQ(dialog.At("XlsStringGrid1").grid.col, -1);
  EXPECT_EQ(page.WeekEndColumn(), 0);

  Statistics() = MakeReportSheet(2025);  // the year changed while the mail client ran
  dialog.Fill(page, Settings{});
  EXPECT_EQ(page.WeekEndColumn(), 365);
  EXPECT_EQ(dialog.At("XlsStringGrid1").grid.col, 365);
}

}  // namespace
}  // namespace sparrel::test
