// The installer's decisions, as pure functions of what it found: whether and
// where the plug-in is installed already, what the first page preselects,
// which file is copied from where to where, and what the record lists.
#pragma once
#include <string>
#include <vector>

#include "installer/package.hpp"

namespace nestwing {

enum class InstallState { New, InDataFolder, InProgramFolder };
// The first page's radio buttons, by control id.
enum class Choice { ProgramFolder = 1004, DataFolder = 1005, ExtractOnly = 1006 };

struct Findings {
  bool programKnown = false, dataKnown = false, hasMainFile = false;
  bool mainInDataFolder = false, mainInProgramFolder = false;
};
// The program folder wins when the main file is under both roots.
InstallState DetectState(const Findings& findings);

struct Preselection {
  Choice choice = Choice::ProgramFolder;
  bool programEnabled = true, dataEnabled = true, browseEnabled = false;
};
// Without a data folder the data-folder choice is disabled: its target would
// be a relative "PlugIns" folder wherever Nestwing was started.
Preselection Preselect(bool programFolderFound, bool dataFolderKnown, InstallState state);

struct CopyStep {
  std::string source;       // installer folder + entry
  std::string fallback;     // installer folder + the entry's bare file name
  std::string destination;  // target + entry
};
// One step per "Files" entry, in order. The entries must have passed RelativeEntry.
std::vector<CopyStep> PlanCopies(const PackageDescription& package, const std::string& installerFolder,
                                 const std::string& target);
// The record's paths: each destination, then target + each "Delete" entry.
std::vector<std::string> RecordPaths(const std::vector<CopyStep>& steps, const PackageDescription& package,
                                     const std::string& target);

}  // namespace nestwing
