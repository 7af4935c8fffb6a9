/*
 * Reads and writes window placements in the settings file.
 */
#include "plugin/report/placement.hpp"

#include "platform/profile.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {

int ReadPlacementValue(const std::string& section, const std::string& key) {
  const auto value = TryInteger(platform::ReadProfileValue(SettingsPath(), section, key, "0"));
  // Read with a default of "0". Text that is not a number, or lies outside -100000..100000, gives
  // 0, so "250000" reads as 0.
  if (!value || *value < -100000 || *value > 100000) return 0;
  return static_cast<int>(*value);
}

bool WritePlacement(const std::string& section, const WindowPlacement& p, bool withSize) {
  // Top and Left are always written; Height and Width only with withSize. All values go out in a
  // single write.
  std::vector<platform::ProfileValue> values{{section, "Top", std::to_string(p.top)},
                                             {section, "Left", std::to_string(p.left)}};
  if (withSize) {
    values.push_back({section, "Height", std::to_string(p.height)});
    values.push_back({section, "Width", std::to_string(p.width)});
  }
  return platform::WriteProfileValues(SettingsPath(), values);
}

}  // namespace sparrel
