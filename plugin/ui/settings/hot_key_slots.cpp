/*
 * Builds, fills, stores and registers the hot-key slots, each slot's controls found by the names
 * in kHotKeySlotNames. Pressing the register button normalises the key text, registers it with the
 * system and switches the slot to registered; pressing delete unregisters it and switches back.
 * Every slot starts unregistered.
 */
#include "plugin/ui/settings/hot_key_slots.hpp"

#include "plugin/ui/gestures.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

using platform::forms::Control;
using platform::forms::Kind;

namespace {

const std::string_view kGroupCaptions[kHotKeySlots] = {msg::kDlgHotKey1, msg::kDlgHotKey2, msg::kDlgHotKey3,
                                                       msg::kDlgHotKey4, msg::kDlgHotKey5};

// Registered: editor and register button disabled, delete enabled; unregistered: the reverse.
void SetRegistered(Control& key, Control& use, Control& remove, bool registered) {
  key.enabled = !registered;
  use.enabled = !registered;
  remove.enabled = registered;
}

}  // namespace

void BuildHotKeySlot(Control& parent, int slot) {
  const auto& names = kHotKeySlotNames[slot];
  Control& group = parent.Add(Kind::Group, names.group, std::string(kGroupCaptions[slot]));
  Control& key = group.Add(Kind::Edit, names.key);
  Control& use = group.Add(Kind::Button, names.use, std::string(msg::kDlgHotKeyRegister));
  Control& remove = group.Add(Kind::Button, names.remove, std::string(msg::kDlgHotKeyDelete));
  use.onClick = [&key, &use, &remove, slot] {
    key.SetText(HotKeyTextWithAlt(key.text));
    RegisterSystemHotKey(slot, key.text);
    SetRegistered(key, use, remove, true);
  };
  remove.onClick = [&key, &use, &remove, slot] {
    UnregisterSystemHotKey(slot);
    SetRegistered(key, use, remove, false);
  };
  SetRegistered(key, use, remove, false);
}

void FillHotKeySlot(platform::forms::Form& form, int slot, const Settings& settings) {
  const auto i = static_cast<std::size_t>(slot);
  const auto& names = kHotKeySlotNames[slot];
  Control& key = form.At(names.key);
  key.SetText(settings.hotKey[i]);
  // The system's registration follows the stored state, so that a key the
  // dialog shows as free never fires.
  if (settings.useHotKey[i]) {
    UnregisterSystemHotKey(slot);
    SetRegistered(key, form.At(names.use), form.At(names.remove), false);
  } else {
    form.At(names.use).onClick();
  }
}

void StoreHotKeySlot(const platform::forms::Form& form, int slot, Settings& settings) {
  const auto i = static_cast<std::size_t>(slot);
  const auto& names = kHotKeySlotNames[slot];
  // The register button is enabled exactly while the slot is unregistered, so a registered slot
  // stores false.
  settings.useHotKey[i] = form.At(names.use).enabled;
  settings.hotKey[i] = form.At(names.key).text;
}

void RegisterHotKeySlot(platform::forms::Form& form, int slot, const std::string& keyText) {
  const auto& names = kHotKeySlotNames[slot];
  Control& key = form.At(names.key);
  key.SetText(keyText);
  // Runs the same handler a click would.
  form.At(names.use).onClick();
}

}  // namespace sparrel
