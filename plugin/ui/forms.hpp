// The plug-in's forms as models: what their controls hold and what the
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
// (plugin/ui/settings/settings_dialog.hpp, SettingsModel()): the start-up's
// progress dialog. The SpamCop account shows on the dialog's SpamCop page,
// filled from the settings whenever the dialog is shown. The destination
// form and the web window belong to the reporting layer
// (plugin/report/report_state.hpp).
struct SettingsDialog {
  ProgressDialog progress;
};

}  // namespace sparrel
