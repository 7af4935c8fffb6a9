#include "plugin/ui/settings/report_page.hpp"

#include <algorithm>

#include "plugin/filter/statistics.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

constexpr const char* kTabs = "ReportPages";
constexpr const char* kGrid = "XlsStringGrid1";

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
  weekEndColumn_ = std::clamp(TodayColumn(), 0, sheet.Days());
  cells.col = cells.Cols() > 1 ? std::max(weekEndColumn_, 1) : -1;
  cells.row = cells.Rows() > 1 ? 1 : -1;
}

// The sheet changes while the dialog is open (retrievals, the counting
// commands): every page change shows it anew. The charts follow here when
// the report page is the one shown.
void ReportPage::OnMainPageChange() { ShowSheet(); }

std::unique_ptr<SettingsPage> MakeReportPage() { return std::make_unique<ReportPage>(); }

}  // namespace sparrel
