// "Report": the daily statistics of the year. The sub-pages "週間" and "月別"
// hold the week and month charts; below them the statistics grid
// `XlsStringGrid1`, filled from the sheet in use, and the button row: the
// arrows that move the week, and the two saves (the active chart as a
// bitmap, the grid as a worksheet).
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/forms/chart.hpp"
#include "plugin/ui/settings/page_context.hpp"

namespace sparrel {

class ReportPage final : public ContextPage {
 public:
  const char* PageName() const override { return kPageReport; }
  using ContextPage::Build;
  void Build(platform::forms::Control& page, PageContext& context) override;
  void Fill(const Settings& settings) override;
  void Store(Settings&) const override {}

  // The grid from the statistics sheet, today's column selected and made
  // the week's end column.
  void ShowSheet();
  int WeekEndColumn() const { return weekEndColumn_; }
  const platform::forms::Chart& WeekChart() const { return week_; }
  const platform::forms::Chart& MonthChart() const { return month_; }

 private:
  void OnMainPageChange();
  void FillWeek(int endColumn);
  void MoveWeek(int step);
  void WeekFromSelectedColumn();
  bool WeekTabActive() const;
  void SaveChart();
  void SaveWorksheet();

  platform::forms::Control* page_ = nullptr;
  int weekEndColumn_ = 0;
  long long weekYMax_ = 0;
  platform::forms::Chart week_, month_;
};

std::unique_ptr<SettingsPage> MakeReportPage();

// A save target: the save dialog, then the plug-in's own overwrite question
// for a file that exists. nullopt when the user cancelled or said No.
std::optional<std::string> ChooseReportTarget(const std::string& defaultExt, const std::string& filter);

}  // namespace sparrel
