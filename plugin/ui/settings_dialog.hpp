// Showing and releasing the settings dialog.
#pragma once
#include "plugin/core/settings.hpp"

namespace sparrel {

// Puts what the settings reader read into the dialog's controls: the list
// size, the banner, the SpamCop account (never its password) and the sound.
void ShowReadSettings(const Settings& settings);

// Shows the dialog modally (here: marks it shown; the page in pageIndex is selected).
void ShowSettingsDialog();
// Destroys the dialog: removes the gesture hook and sets SettingsDialogReleased.
void ReleaseSettingsDialog();

}  // namespace sparrel
