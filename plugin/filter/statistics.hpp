// Daily statistics of one calendar year: the report sheet and its CSV file
// "Sparrel" + year + ".csv".
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.hpp"

namespace sparrel {

enum ReportRow { kRowNo = 0, kRowDate, kRowSpam, kRowReceived, kRowRatio, kRowFalseCharge, kRowOverlooking,
                 kRowAbuse, kRowSpamCop, kReportRows };

struct ReportSheet {
  int year = 0;
  std::vector<std::vector<std::string>> cells;  // [row][column], column 0 the row name
  long long totalSpam = 0, totalReceived = 0;
  // The year's file is a damaged sheet that could not be put aside: it is
  // kept as it is, and this sheet is never saved over it.
  bool damagedFileKept = false;

  int Days() const { return cells.empty() ? 0 : static_cast<int>(cells[0].size()) - 1; }
};

// A fresh sheet for `year`: numbers, dates and every count "0".
ReportSheet MakeReportSheet(int year);
std::string ReportSheetToCsv(const ReportSheet& sheet);
// nullopt when the text is not a sheet of `year` (its Date row lacks the year).
std::optional<ReportSheet> ParseReportSheet(const std::string& csv, int year);
void ComputeTotals(ReportSheet& sheet);
// Applies one retrieval's counts to the column of day `column` (1-based).
void AddRetrievalCounts(ReportSheet& sheet, int column, int received, int spam);

std::string ReportFilePath(int year);  // in the plug-in folder
ReportSheet& Statistics();             // the sheet in use (a process object)

// Resets the sheet for the current year and writes its file.
bool NewReportSheet(const std::string& path);
// Start-up: loads this year's file. A damaged one (" [Start]csv Crash!") is
// renamed to DamagedSheetBackupPath before a new sheet replaces it.
void LoadReportSheetAtStart();
// path + "." + the date and time + ".bak": unique, so an older backup stays.
std::string DamagedSheetBackupPath(const std::string& path, const platform::DateTime& now);
// False, writing nothing, while a damaged file is kept (see ReportSheet).
bool SaveReportSheet(const std::string& path);
// Adds n to today's cell of `row`; a cell that is not a number stays.
void AddReportCount(int row, int n);
// Today's column of the sheet in use; 0 while the sheet has no base date.
int TodayColumn();

}  // namespace sparrel
