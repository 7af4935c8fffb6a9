// Showing and releasing the settings dialog.
#pragma once
#include <functional>

#include "plugin/core/settings.hpp"

namespace sparrel {

// Puts what the start-up's settings reader read into the dialog: the banner,
// the SpamCop account (never its password) and the sound file.
void ShowReadSettings(const Settings& settings);

// Shows the dialog (SettingsDialogModel::Show).
void ShowSettingsDialog();
// The list-download button "今すぐ更新": nothing while the service is
// unusable; with the proxy on, an empty address or port is refused with a
// message; otherwise the button is disabled while `download` (the block-list
// download) runs. Answers the download's result, or -1 when it did not run
// or raised (logged).
int DownloadListNow(const std::function<int()>& download);

// Destroys the dialog at shutdown (SettingsDialogModel::Destroy).
void ReleaseSettingsDialog();

}  // namespace sparrel
