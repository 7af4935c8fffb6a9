#include "plugin/ui/settings/page_context.hpp"

#include <stdexcept>

namespace sparrel {

// The one place that turns the dialog into its pages' context: once
// SettingsDialogModel implements PageContext, this becomes
// `Build(page, static_cast<PageContext&>(dialog));`.
void ContextPage::Build(platform::forms::Control& /*page*/, SettingsDialogModel& /*dialog*/) {
  throw std::logic_error("the settings dialog does not give its pages a context yet");
}

}  // namespace sparrel
