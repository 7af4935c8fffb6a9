/*
 * Opens the settings dialog on its report page, unless the process state flags the service as
 * unavailable; then an error box shows instead and nothing opens.
 */
#include "plugin/ui/report_view.hpp"

#include <string>

#include "platform/services.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/ui/plugin_forms.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

int IsServiceReady() {
  if (State().flags.serviceUnavailable) {
    platform::ui().ShowMessageBox(std::string(msg::kNotAvailable), "Sparrel", platform::Icon::Error, platform::Buttons::Ok);
    return 1;
  }
  SettingsModel().ShowOnPage(kPageReport);
  return 0;
}

}  // namespace sparrel
