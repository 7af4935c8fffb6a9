#include "plugin/ui/settings/report_page.hpp"

#include <algorithm>

#include "platform/services.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/filter/statistics.hpp"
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

}  // namespace

void ReportPage::Build(Control& page, PageContext& context) {
  page_ = &page;
  Control& tabs = page.Add(Kind::PageControl, kTabs);
  tabs.itemIndex = 0;
  // The charts' places: the report view draws "Week History" and
  // "Month History" into these groups.
  tabs.Add(Kind::Page, "ReportWeekTab", std::string(msg::kPgReportWeekTab))
      .Add(Kind::Group, "WeekChart", std::string(msg::kPgReportWeekChart));
  tabs.Add(Kind::Page, "ReportMonthTab", std::string(msg::kPgReportMonthTab))
      .Add(Kind::Group, "MonthChart", std::string(msg::kPgReportMonthChart));
  Control& grid = page.Add(Kind::Group, "ReportGridPanel").Add(Kind::StringGrid, kGrid);
  grid.grid.fixedRows = 1;
  grid.grid.fixedCols = 1;
  context.OnMainPageChange([this] { OnMainPageChange(); });
}

// Every show starts on the week.
void ReportPage::Fill(const Settings& /*settings*/) {
  page_->Find(kTabs)->itemIndex = 0;
  ShowSheet();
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
// commands): every page change shows it anew. The charts follow here when
// the report page is the one shown.
void ReportPage::OnMainPageChange() { ShowSheet(); }

std::unique_ptr<SettingsPage> MakeReportPage() { return std::make_unique<ReportPage>(); }

}  // namespace sparrel
