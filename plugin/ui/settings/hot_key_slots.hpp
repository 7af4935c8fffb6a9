// The five hot-key slots of the settings dialog: each a group with its key
// editor, a register button "登録" and a delete button "削除". A registered
// slot has its editor and register button disabled and its delete button
// enabled; the register button's enabled state is the slot's use flag
// ("UseHotKey"... true while no key is registered). Slots 1 and 2 are on
// "その他の設定", 3 to 5 on "処置依頼関連の設定". The system registration
// of the keys hangs on these controls later; here they save and restore.
#pragma once
#include <string>

#include "platform/forms/form.hpp"
#include "plugin/core/settings.hpp"

namespace sparrel {

inline constexpr int kHotKeySlots = 5;

struct HotKeySlotNames {
  const char* group;     // the group box
  const char* key;       // the key editor, named after the key text's setting
  const char* use;       // the register button, named after the use flag's setting
  const char* remove;    // the delete button
};
inline constexpr HotKeySlotNames kHotKeySlotNames[kHotKeySlots] = {
    {"HotKeyGroup1", "HotKey", "UseHotKey", "HotKeyDelete1"},
    {"HotKeyGroup2", "HotKeyA", "UseHotKeyA", "HotKeyDelete2"},
    {"HotKeyGroup3", "HotKeyAAA", "UseHotKeyAA", "HotKeyDelete3"},
    {"HotKeyGroup4", "HotKeyAAB", "UseHotKeyAB", "HotKeyDelete4"},
    {"HotKeyGroup5", "HotKeyAAC", "UseHotKeyAC", "HotKeyDelete5"},
};

// Builds slot `slot` (0..4) under `parent` with its buttons' handlers.
void BuildHotKeySlot(platform::forms::Control& parent, int slot);
// Show: the slot's stored key into its editor; a slot whose use flag is
// false is registered again (its register button pressed).
void FillHotKeySlot(platform::forms::Form& form, int slot, const Settings& settings);
// Apply: the use flag from the register button, the key from the editor.
void StoreHotKeySlot(const platform::forms::Form& form, int slot, Settings& settings);
// The key text into the editor and the register button pressed.
void RegisterHotKeySlot(platform::forms::Form& form, int slot, const std::string& keyText);

}  // namespace sparrel
