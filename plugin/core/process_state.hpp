// The process-wide flags and values every part of the plug-in shares, and
// the settings record. A new context starts them false, zero or empty
// (plugin/app/plugin_context.hpp).
#pragma once
#include <cstdint>
#include <string>

#include "plugin/core/settings.hpp"

namespace sparrel {

struct ProcessFlags {
  bool startupInProgress = false;
  bool settingsDialogReleased = false;
  bool serviceUnavailable = false;
  bool commandRunning = false;
  bool serverSendBusy = false;
  bool retrievalInProgress = false;
  bool listBuildDone = false;
  bool versionCheckRequested = false;
  bool pendingMove = false;
  bool smallSizeChanged = false;
};

struct CivilDate {
  int year = 0, month = 0, day = 0;
};

// Values of the incoming filter that live from one retrieval to the next.
struct RetrievalValues {
  bool learnedDuringRetrieval = false;
  bool combzReportError = false;
  int retrievalSpamCount = 0;
  std::string resultHeaderText;
};

struct ProcessState {
  ProcessFlags flags;
  std::string pluginFolder;  // ends in the separator
  std::string hostDataFolder, hostTempFolder;
  std::uint32_t startTick = 0;
  int startYear = 0;
  CivilDate reportBaseDate;  // the day before 1 January of startYear
  Settings settings;         // the record the settings dialog holds
  RetrievalValues retrieval;
  // The settings dialog's list-download button ("今すぐ更新"): disabled while a
  // block-list download runs; commands and learning read it as "not busy".
  bool downloadButtonEnabled = true;
};

ProcessState& State();
inline Settings& CurrentSettings() { return State().settings; }
// Puts every flag and value back to its load-time state (tests).
void ResetState();

}  // namespace sparrel
