// The process's forms, created at start-up and released at shutdown (a
// process object, plugin/core/process_object.hpp).
#pragma once
#include "plugin/ui/forms.hpp"

namespace sparrel {

struct PluginFormSet {
  SettingsDialog settings;
  DestinationForm destination;
  InvestigationWindow investigation;
};

PluginFormSet& Forms();
inline SettingsDialog& SettingsForm() { return Forms().settings; }

}  // namespace sparrel
