// The tab "データベースの調整" of "Bayesianの設定": the groups of the spam and
// the clean token database with their counters and buttons, and
// ProgressBar1. Each button runs its maintenance operation with this tab as
// the operation's view: what the operations show goes through here:
// questions and messages through the platform's message boxes, the file
// dialogs through the form host, the progress bar and the buttons on the tab.
#pragma once
#include <optional>
#include <string>

#include "platform/forms/control.hpp"
#include "plugin/bayes/maintenance.hpp"
#include "plugin/ui/settings/page_context.hpp"

namespace sparrel {

class DatabaseTab final : public MaintenanceView {
 public:
  void Build(platform::forms::Control& tab, PageContext& context);
  // Label17, Label19 (spam) and Label18, Label20 (clean) from the classifier's counter texts.
  void ShowCounters() override;

  bool Ask(const std::string& question, const std::string& title) override;
  void Inform(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void SetDatabaseButtonsEnabled(bool enabled) override;
  void ShowProgress(int maximum) override;
  void SetProgress(int position) override;
  void HideProgress() override;
  std::optional<std::string> ChooseOpenFile(const std::string& title, const std::string& filter,
                                            const std::string& folder) override;
  std::optional<std::string> ChooseSaveFile(const std::string& title, const std::string& filter,
                                            const std::string& defaultExt, const std::string& folder) override;

 private:
  void Redraw();

  PageContext* context_ = nullptr;
  platform::forms::Control* tab_ = nullptr;
  platform::forms::Control* progress_ = nullptr;
  int shownPercent_ = -1;  // the bar's last redrawn share, so a long walk redraws at most 101 times
};

}  // namespace sparrel
