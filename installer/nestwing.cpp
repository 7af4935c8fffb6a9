/*
 * Runs the installer in one of two roles. First it finds the installer, program and data folders.
 * With an argument it reads and checks the package description, then runs the install wizard.
 * Without one it reads the install records from the program folder and the data folder, then runs
 * the uninstaller dialog. In both roles the input is checked before the user is asked to close the
 * running mail client and before leftover staging copies are swept, so a run that stops early
 * closes and removes nothing. A failure in start-up, thrown as Stop or by the system below,
 * becomes an error box and kStoppedEarly.
 */
#include "installer/nestwing.hpp"

#include <stdexcept>

#include "installer/host_client.hpp"
#include "installer/installation.hpp"
#include "installer/package.hpp"
#include "installer/path_rules.hpp"
#include "installer/texts.hpp"
#include "installer/uninstaller_dialog.hpp"
#include "installer/wizard.hpp"
#include "platform/file_names.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/user_language.hpp"

namespace nestwing {
namespace {

// A start-up step that ends the run with a message.
struct Stop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The program folder comes from the registry. When the registry has none, the user is asked to
// browse for it. The data folder is read either way, and programFound records whether a program
// folder was settled.
Folders FindFolders(const StartInfo& start, Language language, Dialogs& dialogs) {
  Folders f;
  f.installer = WithSeparator(start.installerFolder);
  f.program = ProgramFolderFromRegistry();
  if (f.program.empty()) {
    const auto chosen = dialogs.BrowseForFolder(TextOf(Text::SpecifyHostFolder, language));
    // A cancelled browse, or a folder without the host program, leaves program empty. An accepted
    // folder gets its case resolved and a separator added, so later code can append file names to
    // it directly.
    if (chosen && HoldsHostProgram(*chosen)) f.program = WithSeparator(platform::ResolvePathCase(*chosen));
  }
  f.programFound = !f.program.empty();
  f.data = DataFolderFromRegistry();
  return f;
}

// The entry is looked for at its relative place under the installer folder and then by its bare
// name directly in that folder. For example, "sub/x.dll" checks installer+"sub/x.dll" and then
// installer+"x.dll". An entry that RelativeEntry refuses is used as it stands.
bool SourceExists(const std::string& installerFolder, const std::string& entry) {
  const std::string relative = RelativeEntry(entry).value_or(entry);
  // When there is no separator, rfind gives npos, and npos + 1 wraps to 0, so bare is the whole
  // entry.
  const std::string bare = relative.substr(relative.rfind(platform::kSeparator) + 1);
  return platform::FileExists(platform::ResolvePathCase(installerFolder + relative)) ||
         platform::FileExists(platform::ResolvePathCase(installerFolder + bare));
}

PackageDescription ReadPackage(const Folders& f, const std::string& fileName, Language language) {
  const std::string path = platform::ResolvePathCase(f.installer + fileName);
  // The message names the description file, not its resolved path.
  if (!platform::FileExists(path)) throw Stop(Format(Text::FileNotFound, language, {fileName}));
  PackageDescription package = ReadDescription(platform::Profile::Load(path), platform::UserLanguage());
  // Refused entries stop the run before any file is looked at or copied.
  if (const auto refused = RefusedEntry(package)) throw Stop(Format(Text::RefusedPackage, language, {fileName, *refused}));
  // Without its main file the plug-in would be recorded but could never be uninstalled.
  const std::string mainFile = MainFileOf(package.files);
  // A package that lists no library has no main file and skips this check.
  if (!mainFile.empty() && !SourceExists(f.installer, mainFile))
    throw Stop(Format(Text::FileNotFound, language, {mainFile}));
  return package;
}

std::vector<InstalledPlugin> ReadInstalled(const Folders& f, Language language) {
  // The uninstaller role runs only from the program folder itself, so it also stops when no
  // program folder was found.
  if (f.program.empty() || !platform::SameFolder(f.installer, f.program))
    throw Stop(TextOf(Text::NotInProgramFolder, language));
  auto plugins = ReadRecords(f.program, platform::UserLanguage());
  // The data folder is skipped when it is empty or is the program folder, so the same records are
  // not listed twice.
  if (!f.data.empty() && !platform::SameFolder(f.data, f.program)) {
    auto more = ReadRecords(f.data, platform::UserLanguage());
    plugins.insert(plugins.end(), more.begin(), more.end());
  }
  return plugins;
}

// False when the user keeps the mail client running.
bool CloseRunningHost(Language language, Dialogs& dialogs) {
  // When the client is not running there is nothing to ask.
  if (!HostRunning()) return true;
  const auto answer = dialogs.ShowBox(TextOf(Text::HostRunning, language), TextOf(Text::InstallerCaption, language),
                                      platform::Icon::Question, platform::Buttons::YesNo);
  if (answer != platform::Answer::Yes) return false;
  // Only a Yes answer gets here. Returning true afterwards lets start-up go on.
  CloseHostAndWait();
  return true;
}

// The staging copies a killed run left in either plug-in folder.
void SweepLeftovers(const Folders& f) {
  // A root that is empty, such as a program folder never found during install, is skipped.
  for (const auto* root : {&f.program, &f.data})
    if (!root->empty()) SweepStagingCopies(PluginFolderOf(*root), true);
}

}  // namespace

int RunNestwing(const StartInfo& start, FrontEnd& frontEnd) {
  // The language is settled outside the try block so the catch can still word its box.
  const Language language = LanguageOf(platform::UserLanguage());
  try {
    const Folders folders = FindFolders(start, language, frontEnd);
    // An argument that is empty or only blanks gives an empty name, which selects the uninstaller
    // role.
    const std::string packageFileName = PackageFileName(start.argument);
    if (!packageFileName.empty()) {
      PackageDescription package = ReadPackage(folders, packageFileName, language);
      // The package was read and checked above, so a bad package stops the run before the client
      // is touched.
      if (!CloseRunningHost(language, frontEnd)) return kStoppedEarly;
      SweepLeftovers(folders);
      // The package is moved into the wizard's settings, so it must not be used after this line.
      InstallWizard wizard({folders, std::move(package), packageFileName, start.ownFileName, language}, frontEnd);
      return frontEnd.RunWizard(wizard);
    }
    auto plugins = ReadInstalled(folders, language);
    if (!CloseRunningHost(language, frontEnd)) return kStoppedEarly;
    SweepLeftovers(folders);
    UninstallerDialog dialog(std::move(plugins), language, frontEnd);
    return frontEnd.RunUninstaller(dialog);
  } catch (const std::exception& error) {  // a Stop, or a failure of the system under it
    frontEnd.ShowBox(error.what(), TextOf(Text::InstallerCaption, language), platform::Icon::Error,
                     platform::Buttons::Ok);
    return kStoppedEarly;
  }
}

}  // namespace nestwing
