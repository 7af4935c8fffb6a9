/*
 * Reaches the process's form set and makes the settings model the first time it is requested.
 */
#include "plugin/ui/plugin_forms.hpp"

#include "plugin/core/process_object.hpp"

namespace sparrel {

PluginFormSet& Forms() { return ProcessObject<PluginFormSet>::Current(); }

SettingsDialogModel& SettingsModel() {
  auto& model = Forms().settingsModel;
  if (!model) model = std::make_unique<SettingsDialogModel>();
  return *model;
}

}  // namespace sparrel
