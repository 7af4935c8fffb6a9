#include "plugin/ui/plugin_forms.hpp"

#include "plugin/core/process_object.hpp"

namespace sparrel {

PluginFormSet& Forms() { return ProcessObject<PluginFormSet>::Current(); }

}  // namespace sparrel
