// What the settings pages of the classifier, the lists, the SpamCop account
// and the statistics need of the dialog that holds them: its window, its
// loading flag, the main page row's page changes and its own buttons.
// SettingsDialogModel provides it; tests give a small form of their own.
#pragma once
#include <functional>
#include <string>

#include "platform/forms/form.hpp"
#include "plugin/ui/settings/settings_page.hpp"

namespace sparrel {

class PageContext {
 public:
  virtual ~PageContext() = default;
  // The dialog's window (for formHost().Changed while a long operation runs).
  virtual platform::forms::Form& form() = 0;
  // The dialog is filling its controls (Show): change handlers stay quiet.
  virtual bool Loading() const = 0;
  // Runs `handler` after every change of the main page row's page.
  virtual void OnMainPageChange(std::function<void()> handler) = 0;
  // Shows or hides "OK", "キャンセル", "適用" and "ヘルプ".
  virtual void SetDialogButtonsVisible(bool visible) = 0;
};

// A page built against a PageContext. The dialog's Build hands over the
// context it provides; tests call the second Build with their own.
class ContextPage : public SettingsPage {
 public:
  void Build(platform::forms::Control& page, SettingsDialogModel& dialog) final;
  virtual void Build(platform::forms::Control& page, PageContext& context) = 0;
};

// A "True"/"False" setting into its box; any other text leaves the box as it was.
inline void FillTrueFalse(platform::forms::Control& box, const std::string& value) {
  if (value == "True" || value == "False") box.SetChecked(value == "True");
}
inline std::string TrueFalse(const platform::forms::Control& box) { return box.checked ? "True" : "False"; }

}  // namespace sparrel
