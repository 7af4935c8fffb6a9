// "Report": the daily statistics of the year. The sub-pages "週間" and "月別"
// hold the week and month charts (drawn by the report view); below them the
// statistics grid `XlsStringGrid1`, filled from the sheet in use.
#pragma once
#include <memory>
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

 private:
  void OnMainPageChange();

  platform::forms::Control* page_ = nullptr;
  int weekEndColumn_ = 0;
};

std::unique_ptr<SettingsPage> MakeReportPage();

}  // namespace sparrel
