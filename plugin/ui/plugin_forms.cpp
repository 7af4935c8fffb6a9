#include "plugin/ui/plugin_forms.hpp"

namespace sparrel {

PluginFormSet& Forms() {
  static PluginFormSet forms;
  return forms;
}

void ResetForms() { Forms() = PluginFormSet{}; }

}  // namespace sparrel
