// Showing and releasing the settings dialog.
#pragma once

namespace sparrel {

// Shows the dialog modally (here: marks it shown; the page in pageIndex is selected).
void ShowSettingsDialog();
// Destroys the dialog: removes the gesture hook and sets SettingsDialogReleased.
void ReleaseSettingsDialog();

}  // namespace sparrel
