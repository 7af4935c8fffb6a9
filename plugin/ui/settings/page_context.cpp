#include "plugin/ui/settings/page_context.hpp"

#include "plugin/ui/settings/settings_dialog.hpp"

namespace sparrel {

// The one place that turns the dialog into its pages' context.
void ContextPage::Build(platform::forms::Control& page, SettingsDialogModel& dialog) {
  Build(page, static_cast<PageContext&>(dialog));
}

}  // namespace sparrel
