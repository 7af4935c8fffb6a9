// Small helpers the dialog's pages share: adding captioned controls, and the
// "On"/"Off" switches of the settings ("True"/"False": page_context.hpp).
#pragma once
#include <string>
#include <string_view>

#include "platform/forms/control.hpp"
#include "plugin/ui/settings/page_context.hpp"

namespace sparrel {

inline platform::forms::Control& AddControl(platform::forms::Control& parent, platform::forms::Kind kind,
                                            const char* name, std::string_view caption = {}) {
  return parent.Add(kind, name, std::string(caption));
}
inline platform::forms::Control& AddCheck(platform::forms::Control& parent, const char* name,
                                          std::string_view caption) {
  return AddControl(parent, platform::forms::Kind::CheckBox, name, caption);
}

// A switch kept as text: `on` checks the box, `off` clears it, any other
// text leaves the box as it was.
inline void FillSwitch(platform::forms::Control& box, const std::string& value, std::string_view on,
                       std::string_view off) {
  if (value == on) box.SetChecked(true);
  else if (value == off) box.SetChecked(false);
}
inline void FillOo(platform::forms::Control& box, const std::string& value) { FillSwitch(box, value, "On", "Off"); }
inline std::string Oo(const platform::forms::Control& box) { return box.checked ? "On" : "Off"; }

// A list's index from a stored number: -1 (nothing chosen) when outside its items.
inline int ItemIndexOf(const platform::forms::Control& list, int value) {
  return value >= 0 && value < static_cast<int>(list.items.size()) ? value : -1;
}
// The stored number from a list: `kept` while nothing is chosen.
inline int ValueOf(const platform::forms::Control& list, int kept) { return list.itemIndex >= 0 ? list.itemIndex : kept; }

}  // namespace sparrel
