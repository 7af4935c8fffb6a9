/*
 * Tests the report sheet functions. AddRetrievalCounts adds to a day's received and spam cells and
 * rounds the spam percentage up. MakeReportSheet builds one label column plus one column per day
 * of the year. CSV writing and parsing must round-trip cells that hold commas, quotes and line
 * ends, and must accept older files with only five rows. A line with too many cells, or a quote
 * left open, makes a damaged sheet.
 */
#include "plugin/filter/statistics.hpp"

#include <gtest/gtest.h>

namespace sparrel {
namespace {

TEST(ReportSheet, RetrievalCountsAndRatioCeiling) {
  ReportSheet sheet = MakeReportSheet(2026);
  // The 2 other mails plus 1 spam give 3 received, and the ratio is the ceiling of 100 × 1 / 3,
  // which is 34.
  AddRetrievalCounts(sheet, 10, 2, 1);
  EXPECT_EQ(sheet.cells[kRowReceived][10], "3");
  EXPECT_EQ(sheet.cells[kRowSpam][10], "1");
  EXPECT_EQ(sheet.cells[kRowRatio][10], "34");
  // Adding 1 spam gives 4 received and 2 spam, exactly 50%.
  AddRetrievalCounts(sheet, 10, 0, 1);
  EXPECT_EQ(sheet.cells[kRowReceived][10], "4");
  EXPECT_EQ(sheet.cells[kRowRatio][10], "50");
  // With no spam the ratio is 0 and nothing is rounded up.
  AddRetrievalCounts(sheet, 11, 5, 0);
  EXPECT_EQ(sheet.cells[kRowRatio][11], "0");
  AddRetrievalCounts(sheet, 12, 9, 1);
  EXPECT_EQ(sheet.cells[kRowRatio][12], "10");  // 0.1 × 100 is not rounded up to 11
  // A spam cell that is not a number stops the update, and the received cell stays at "0".
  sheet.cells[kRowSpam][13] = "x";
  AddRetrievalCounts(sheet, 13, 1, 1);
  EXPECT_EQ(sheet.cells[kRowReceived][13], "0");
}

TEST(ReportSheet, DaysAndDatesOfLeapAndCommonYears) {
  const ReportSheet leap = MakeReportSheet(2024);
  // 367 columns: the label column plus 366 days.
  EXPECT_EQ(leap.cells[0].size(), 367u);
  // Column 60 is 31 January days plus 29 February days, so it lands on the leap day.
  EXPECT_EQ(leap.cells[kRowDate][60], "2024/02/29");
  EXPECT_EQ(leap.cells[kRowDate][366], "2024/12/31");
  const ReportSheet common = MakeReportSheet(2025);
  EXPECT_EQ(common.cells[0].size(), 366u);
  EXPECT_EQ(common.cells[kRowDate][1], "2025/01/01");
  EXPECT_EQ(common.cells[kRowDate][365], "2025/12/31");
}

TEST(ReportSheet, CsvRoundTripWithQuotedCellsAndOldFiveRowFiles) {
  ReportSheet sheet = MakeReportSheet(2026);
  sheet.cells[kRowAbuse][0] = "Abuse, all";
  sheet.cells[kRowSpamCop][0] = "Spam\"Cop\"";
  sheet.cells[kRowOverlooking][0] = "a,\"b\",c";  // a comma and quotes together
  sheet.cells[kRowFalseCharge][0] = "two\r\nlines\rand\nmore";
  sheet.cells[kRowSpam][3] = "7";
  const auto back = ParseReportSheet(ReportSheetToCsv(sheet), 2026);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cells, sheet.cells);
  // The same text parsed for another year is refused, because the dates do not match.
  EXPECT_FALSE(ParseReportSheet(ReportSheetToCsv(sheet), 2027));

  std::string fiveRows;
  const auto full = ReportSheetToCsv(sheet);
  std::size_t pos = 0;
  // Keeps everything up to the fifth CRLF, so the text holds only the first five rows.
  for (int i = 0; i < 5; ++i) pos = full.find("\r\n", pos) + 2;
  fiveRows = full.substr(0, pos);
  const auto old = ParseReportSheet(fiveRows, 2026);
  ASSERT_TRUE(old);
  // Rows missing from an old file come back with their default label and "0" counts. The custom
  // labels set above are not kept.
  EXPECT_EQ(old->cells[kRowSpamCop][0], "SpamCop");
  EXPECT_EQ(old->cells[kRowAbuse][0], "Abuse");
  EXPECT_EQ(old->cells[kRowSpamCop][5], "0");
  EXPECT_EQ(old->cells[kRowSpam][3], "7");
}

TEST(ReportSheet, MisalignedCellsAreADamagedSheet) {
  ReportSheet sheet = MakeReportSheet(2026);
  std::string csv = ReportSheetToCsv(sheet);
  // Inserts ",extra" before the first line end, so that row has one more cell than the rest.
  csv.insert(csv.find("\r\n"), ",extra");  // one line a cell longer than the others
  EXPECT_FALSE(ParseReportSheet(csv, 2026));
  // A quote that is never closed runs to the end of the text and fails the parse.
  const std::string unclosed = ReportSheetToCsv(sheet) + "\"no end,1,2\r\n";
  EXPECT_FALSE(ParseReportSheet(unclosed, 2026));
}

}  // namespace
}  // namespace sparrel
