/*
 * Pure decision functions for the installer that read only their arguments and touch neither disk
 * nor registry. The copy plan and the record come from the same package entries. Each entry is
 * made relative by RelativeEntry, or used as written when that yields nothing.
 */
#include "installer/install_plan.hpp"

#include "installer/path_rules.hpp"
#include "platform/files.hpp"

namespace nestwing {

InstallState DetectState(const Findings& f) {
  // Missing either root or the main file means a fresh install, whatever else was found.
  if (!f.programKnown || !f.dataKnown || !f.hasMainFile) return InstallState::New;
  if (f.mainInProgramFolder) return InstallState::InProgramFolder;
  if (f.mainInDataFolder) return InstallState::InDataFolder;
  return InstallState::New;
}

Preselection Preselect(bool programFolderFound, bool dataFolderKnown, InstallState state) {
  // With no program folder only extraction is offered, and its folder browser is enabled.
  if (!programFolderFound) return {Choice::ExtractOnly, false, false, true};
  if (state == InstallState::InDataFolder) return {Choice::DataFolder, false, true, false};
  return {Choice::ProgramFolder, true, dataFolderKnown && state != InstallState::InProgramFolder, false};
}

std::vector<CopyStep> PlanCopies(const PackageDescription& package, const std::string& installerFolder,
                                 const std::string& target) {
  std::vector<CopyStep> steps;
  for (const auto& entry : package.files) {
    const std::string relative = RelativeEntry(entry).value_or(entry);
    const auto slash = relative.rfind(platform::kSeparator);
    // The fallback is the part after the last separator: for "sub\a.dll" it is the installer
    // folder + "a.dll".
    const std::string bare = slash == std::string::npos ? relative : relative.substr(slash + 1);
    steps.push_back({installerFolder + relative, installerFolder + bare, target + relative});
  }
  return steps;
}

std::vector<std::string> RecordPaths(const std::vector<CopyStep>& steps, const PackageDescription& package,
                                     const std::string& target) {
  std::vector<std::string> paths;
  for (const auto& step : steps) paths.push_back(step.destination);
  for (const auto& entry : package.deletes) paths.push_back(target + RelativeEntry(entry).value_or(entry));
  return paths;
}

}  // namespace nestwing
