#include "plugin/ui/settings/report_page.hpp"

#include <algorithm>

#include "platform/files.hpp"
#include "platform/forms/form_host.hpp"
#include "platform/services.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/core/log.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/ui/report/charts.hpp"
#include "plugin/ui/report/worksheet.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

constexpr const char* kTabs = "ReportPages";
constexpr const char* kGrid = "XlsStringGrid1";

// Today's column of `sheet`, counted from its own year: the last day while
// the sheet is still last year's, 0 for a sheet that was never set up.
int ColumnOfToday(const ReportSheet& sheet) {
  if (sheet.Days() == 0) return 0;
  const auto now = platform::clock().Now();
  const long long day = DayNumber(now.year, now.month, now.day) - DayNumber(sheet.year, 1, 1) + 1;
  return static_cast<int>(std::clamp<long long>(day, 1, sheet.Days()));
}

CivilDate Today() {
  const auto now = platform::clock().Now();
  CivilDate date;
  date.year = now.year;
  date.month = now.month;
  date.day = now.day;
  return date;
}

std::string DayText(double dayNumber) { return DateText(DateOfDayNumber(static_cast<long long>(dayNumber))); }

void ShowSaveFailure(const std::string& path) {
  platform::ui().ShowMessageBox(std::string(msg::kPgReportOverwriteOpen) + path + std::string(msg::kPgReportSaveFailed),
                                "Sparrel", platform::Icon::Error, platform::Buttons::Ok);
}

}  // namespace

std::optional<std::string> ChooseReportTarget(const std::string& defaultExt, const std::string& filter) {
  platform::forms::FileChoice choice;
  choice.filter = filter;
  choice.defaultExt = defaultExt;
  choice.folder = platform::SpecialFolderPath(platform::SpecialFolder::Documents);
  choice.confirmOverwrite = true;
  auto path = platform::forms::formHost().SaveFile(choice);
  if (!path || path->empty()) return std::nullopt;
  if (platform::FileExists(*path)) {
    const std::string question =
        std::string(msg::kPgReportOverwriteOpen) + *path + std::string(msg::kPgReportOverwriteExists);
    if (platform::ui().ShowMessageBox(question, std::string(msg::kPgReportOverwriteTitle), platform::Icon::Question,
                                      platform::Buttons::YesNo) != platform::Answer::Yes)
      return std::nullopt;
  }
  return path;
}

void ReportPage::Build(Control& page, PageContext& context) {
  page_ = &page;
  Control& tabs = page.Add(Kind::PageControl, kTabs);
  tabs.itemIndex = 0;
  // The charts' places: "Week History" and "Month History" are drawn into these groups.
  tabs.Add(Kind::Page, "ReportWeekTab", std::string(msg::kPgReportWeekTab))
      .Add(Kind::Group, "WeekChart", std::string(msg::kPgReportWeekChart));
  tabs.Add(Kind::Page, "ReportMonthTab", std::string(msg::kPgReportMonthTab))
      .Add(Kind::Group, "MonthChart", std::string(msg::kPgReportMonthChart));
  Control& panel = page.Add(Kind::Group, "ReportGridPanel");
  Control& grid = panel.Add(Kind::StringGrid, kGrid);
  grid.grid.fixedRows = 1;
  grid.grid.fixedCols = 1;
  grid.onDoubleClick = [this] { WeekFromSelectedColumn(); };
  panel.Add(Kind::Button, "ReportLeft", std::string(msg::kPgReportLeft)).onClick = [this] { MoveWeek(-1); };
  panel.Add(Kind::Button, "ReportSaveBmp", std::string(msg::kPgReportSaveBmp)).onClick = [this] { SaveChart(); };
  panel.Add(Kind::Button, "ReportSaveXls", std::string(msg::kPgReportSaveXls)).onClick = [this] { SaveWorksheet(); };
  panel.Add(Kind::Button, "ReportRight", std::string(msg::kPgReportRight)).onClick = [this] { MoveWeek(1); };
  context.OnMainPageChange([this] { OnMainPageChange(); });
}

// Every show starts on the week.
void ReportPage::Fill(const Settings& /*settings*/) {
  page_->Find(kTabs)->itemIndex = 0;
  OnMainPageChange();
}

void ReportPage::ShowSheet() {
  const ReportSheet& sheet = Statistics();
  auto& cells = page_->Find(kGrid)->grid;
  cells.rows = sheet.cells;
  weekEndColumn_ = ColumnOfToday(sheet);
  cells.col = weekEndColumn_ > 0 ? weekEndColumn_ : -1;
  cells.row = cells.Rows() > 1 ? 1 : -1;
}

// The sheet changes while the dialog is open (retrievals, the counting
// commands, a new year): every page change shows it anew, and the charts
// follow when the report page is the one shown.
void ReportPage::OnMainPageChange() {
  const int year = platform::clock().Now().year;
  if (Statistics().year != 0 && Statistics().year != year) {
    Log(" [PageChange]Now " + std::to_string(year) + " Old " + std::to_string(Statistics().year));
    Log(" [PageChange]Path=" + ReportFilePath(year));
    // The old year's counts since the last periodic save go to its own file
    // before the new year's sheet takes its place.
    if (!SaveReportSheet(ReportFilePath(Statistics().year))) Log(" [PageChange]CSV Save Error!");
    LoadReportSheetAtStart();
  }
  ShowSheet();
  if (!page_->Showing()) return;
  const auto& cells = Statistics().cells;
  weekYMax_ = RowMaximum(cells, kRowReceived);
  const CivilDate today = Today();
  Log(" [PageChange] Max:" + DayText(week_.xMax));
  Log(" [PageChange] Min:" + DayText(week_.xMin));
  const long long todayNumber = DayNumber(today.year, today.month, today.day);
  Log(" [PageChange] NewMax:" + DateText(today));
  Log(" [PageChange] NewMin:" + DateText(DateOfDayNumber(todayNumber - 6)));
  week_ = sparrel::WeekChart(WeekOf(cells, today, weekEndColumn_), weekYMax_);
  month_ = sparrel::MonthChart(MonthSums(cells, kRowSpam), MonthSums(cells, kRowReceived), year);
}

bool ReportPage::WeekTabActive() const {
  const Control* active = page_->Find(kTabs)->ActivePage();
  return active && active->name == "ReportWeekTab";
}

void ReportPage::FillWeek(int endColumn) {
  const auto& cells = page_->Find(kGrid)->grid.rows;
  if (endColumn < 1 || kRowDate >= static_cast<int>(cells.size()) ||
      endColumn >= static_cast<int>(cells[kRowDate].size()))
    return;
  const auto end = DateOfCell(cells[kRowDate][static_cast<std::size_t>(endColumn)]);
  if (!end) return;
  weekEndColumn_ = endColumn;
  week_ = sparrel::WeekChart(WeekOf(cells, *end, endColumn), weekYMax_);
}

void ReportPage::MoveWeek(int step) {
  if (!WeekTabActive()) return;
  const int column = weekEndColumn_ + step;
  const int lastDay = page_->Find(kGrid)->grid.Cols() - 1;
  if (column <= 1 || column > lastDay) return;
  FillWeek(column);
}

void ReportPage::WeekFromSelectedColumn() {
  if (WeekTabActive()) FillWeek(page_->Find(kGrid)->grid.col);
}

void ReportPage::SaveChart() {
  const auto path = ChooseReportTarget(".bmp", std::string(msg::kPgReportBmpFilter));
  if (!path) return;
  const auto& chart = WeekTabActive() ? week_ : month_;
  if (!platform::forms::DrawChartBmp(chart, *path).empty()) ShowSaveFailure(*path);
}

// The worksheet is written whole to a temporary file and only then put in
// the target's place: a failed save keeps the file that was there.
void ReportPage::SaveWorksheet() {
  const auto path = ChooseReportTarget(".xls", std::string(msg::kPgReportXlsFilter));
  if (!path) return;
  if (!platform::WriteFileAtomic(*path, WorksheetBytes(page_->Find(kGrid)->grid.rows))) ShowSaveFailure(*path);
}

std::unique_ptr<SettingsPage> MakeReportPage() { return std::make_unique<ReportPage>(); }

}  // namespace sparrel
