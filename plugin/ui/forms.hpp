// The plug-in's three forms as models: what their controls hold and what the
// rest of the plug-in reads from them. What the dialog holds for the whole
// plug-in lives below this layer: the settings record and the list-download
// button's state in the process state (plugin/core/process_state.hpp), the
// classifier's counter texts in its state, the statistics sheet in the
// filter's.
#pragma once
#include <string>
#include <vector>

#include "sparrel/messages.hpp"

namespace sparrel {

struct ProgressDialog {
  int position = 0, maximum = 0;
  std::string text;
  bool visible = false, stayOnTop = true;
  void Step() {
    if (position < maximum) ++position;
  }
};

// TForm1: what the settings dialog holds beside its form model
// (plugin/ui/settings/settings_dialog.hpp, SettingsModel()): the SpamCop
// account's labels and the start-up's progress dialog.
struct SettingsDialog {
  std::string spamCopUserLabel, spamCopPasswordLabel;
  bool spamCopOptionsEnabled = false;
  ProgressDialog progress;
};

// TForm2: the report-destination form.
struct DestinationForm {
  bool composing = false;
  int top = 0, left = 0;
};

// TForm3: the investigation window with its embedded browser.
struct InvestigationWindow {
  bool browserBusy = false;
  int top = 0, left = 0, height = 0, width = 0;
};

}  // namespace sparrel
