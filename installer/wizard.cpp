/*
 * Runs the two-page installation. The constructor detects an earlier installation and preselects a
 * destination, and page-1 events change the choice or folder. Next resolves the target folder,
 * installs the package and moves to page 2; Finish opens the readme and can make a desktop
 * shortcut and start the host. Each event handler checks page_ first, so events meant for the
 * other page are ignored. ChooseTarget sets target_ and extractOnly_, and Install and Finish read
 * them afterwards.
 */
#include "installer/wizard.hpp"

#include "installer/installation.hpp"
#include "installer/path_rules.hpp"
#include "platform/file_names.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/shell.hpp"
#include "platform/shortcut.hpp"

namespace nestwing {
namespace {

inline constexpr const char* kShortcutName = "K2 Plugin Uninstaller";

// True when the package's main file exists inside root's plug-in folder. A main file with no
// relative entry makes this test the plug-in folder path itself.
bool MainFileUnder(const std::string& root, const std::string& mainFile) {
  return platform::FileExists(platform::ResolvePathCase(PluginFolderOf(root) + RelativeEntry(mainFile).value_or("")));
}

}  // namespace

InstallWizard::InstallWizard(InstallContext context, Dialogs& dialogs)
    : context_(std::move(context)), dialogs_(dialogs) {
  const Folders& f = context_.folders;
  const std::string mainFile = MainFileOf(context_.package.files);
  Findings findings{!f.program.empty(), !f.data.empty(), !mainFile.empty()};
  // Where the main file already lies is looked up only when both folders and a main file are
  // known; otherwise those two findings are not set here.
  if (findings.programKnown && findings.dataKnown && findings.hasMainFile) {
    findings.mainInDataFolder = MainFileUnder(f.data, mainFile);
    findings.mainInProgramFolder = MainFileUnder(f.program, mainFile);
  }
  state_ = DetectState(findings);

  select_.caption = Say(Text::InstallerCaption);
  select_.status = Format(state_ == InstallState::New ? Text::InstallStarted : Text::UpdateStarted, context_.language,
                          {context_.package.name});
  select_.explanation = Say(Text::SelectFolder);
  select_.program.caption = Say(Text::ToProgramFolder);
  select_.data.caption = Say(Text::ToDataFolder);
  select_.extract.caption = Say(Text::ExtractOnly);
  select_.next.caption = Say(Text::NextButton);
  select_.cancel.caption = Say(Text::CancelButton);
  // Which radios are enabled and which one starts checked follow from the install state and the
  // folders found; browse is enabled only as Preselect says.
  const Preselection pre = Preselect(f.programFound, !f.data.empty(), state_);
  select_.program.enabled = pre.programEnabled;
  select_.data.enabled = pre.dataEnabled;
  select_.browse.enabled = pre.browseEnabled;
  select_.program.checked = pre.choice == Choice::ProgramFolder;
  select_.data.checked = pre.choice == Choice::DataFolder;
  select_.extract.checked = pre.choice == Choice::ExtractOnly;
}

Choice InstallWizard::Chosen() const {
  if (select_.data.checked) return Choice::DataFolder;
  if (select_.extract.checked) return Choice::ExtractOnly;
  return Choice::ProgramFolder;
}

void InstallWizard::Choose(Choice choice) {
  Control* radios[] = {&select_.program, &select_.data, &select_.extract};
  Control* chosen = choice == Choice::ProgramFolder ? radios[0] : choice == Choice::DataFolder ? radios[1] : radios[2];
  // An event on another page and a click on a disabled radio both leave the current choice
  // untouched.
  if (page_ != 1 || !chosen->enabled) return;
  for (Control* r : radios) r->checked = r == chosen;
  // Only extract-only uses a folder of the user's own, so browsing is enabled just for that
  // choice.
  select_.browse.enabled = choice == Choice::ExtractOnly;
}

void InstallWizard::SetFolderText(const std::string& text) {
  if (page_ == 1) select_.folder = text;
}

void InstallWizard::Browse() {
  if (page_ != 1 || !select_.browse.enabled) return;
  if (const auto folder = dialogs_.BrowseForFolder(select_.explanation)) select_.folder = *folder;
}

void InstallWizard::Warn(const std::string& text) {
  dialogs_.ShowBox(text, Say(Text::InstallerCaption), platform::Icon::Warning, platform::Buttons::Ok);
}

bool InstallWizard::ChooseTarget() {
  switch (Chosen()) {
    case Choice::ProgramFolder: target_ = PluginFolderOf(context_.folders.program); break;
    case Choice::DataFolder: target_ = PluginFolderOf(context_.folders.data); break;
    case Choice::ExtractOnly: {
      if (select_.folder.empty()) {
        Warn(Say(Text::SpecifyFolder));
        return false;
      }
      const std::string folder = platform::ResolvePathCase(select_.folder);
      if (!platform::FolderExists(folder)) {
        Warn(Say(Text::FolderNotFound));
        return false;
      }
      // The trailing separator lets file paths be appended directly, as target_ + readme does in
      // Finish.
      target_ = WithSeparator(folder);
      extractOnly_ = true;
      break;
    }
  }
  return true;
}

bool InstallWizard::Next() {
  if (page_ != 1) return false;
  // Cleared first so that it is true only when this call resolved an extract-only target.
  extractOnly_ = false;
  if (!ChooseTarget()) return false;
  Install();
  ShowFinishPage();
  return true;
}

void InstallWizard::Install() {
  const Folders& f = context_.folders;
  // One level only: a missing root is not made up here.
  if (!platform::FolderExists(target_)) platform::CreateFolder(target_);
  InstallOutcome outcome;
  // Checked again because CreateFolder can fail; without the folder no install is tried and
  // outcome stays default-constructed.
  if (platform::FolderExists(target_)) {
    const std::string& root = Chosen() == Choice::ProgramFolder ? f.program : f.data;
    // Extract-only writes no record, which the empty record path signals to InstallPackage.
    const std::string recordPath =
        extractOnly_ ? std::string() : platform::ResolvePathCase(root + RecordFileName(context_.packageFileName));
    outcome = InstallPackage({context_.package, f.installer, target_, recordPath, context_.ownFileName, f.program});
  }
  copyFailed_ = !outcome.installed;
  // A refused link gets its own warning naming the link and the target, in place of the general
  // failure message.
  if (!outcome.refusedLink.empty()) Warn(Format(Text::RefusedLink, context_.language, {outcome.refusedLink, target_}));
  else if (copyFailed_) Warn(Say(Text::InstallFailed));
}

void InstallWizard::ShowFinishPage() {
  page_ = 2;
  finish_.caption = Say(Text::InstallerCaption);
  finish_.completed = Say(Text::Completed);
  finish_.note = Format(Text::UninstallHint, context_.language, {context_.folders.program});
  finish_.runHost.caption = Say(Text::RunHost);
  finish_.shortcut.caption = Say(Text::MakeShortcut);
  finish_.finish.caption = Say(Text::FinishButton);
  finish_.close.caption = Say(Text::CloseButton);
}

void InstallWizard::Toggle(int checkBoxId) {
  if (page_ != 2) return;
  if (checkBoxId == kRunHost) finish_.runHost.checked = !finish_.runHost.checked;
  if (checkBoxId == kShortcut) finish_.shortcut.checked = !finish_.shortcut.checked;
}

void InstallWizard::Finish() {
  if (page_ != 2) return;
  const Folders& f = context_.folders;
  const std::string readme = RelativeEntry(context_.package.readme).value_or("");
  // When the readme has no relative entry, this path is the target folder itself.
  const std::string document = platform::ResolvePathCase(target_ + readme);
  dialogs_.Notice((platform::ShellOpen(document) ? "opened " : "could not open ") + document);
  if (finish_.shortcut.checked) {
    const platform::Shortcut shortcut{platform::SpecialFolderPath(platform::SpecialFolder::Desktop), kShortcutName,
                                      f.program.empty() ? "" : f.program + context_.ownFileName, f.program};
    if (platform::CreateShortcut(shortcut)) dialogs_.Notice("shortcut " + platform::ShortcutPath(shortcut));
    else Warn(Say(Text::ShortcutFailed));
  }
  if (finish_.runHost.checked && StartHost(f.program, f.data))
    dialogs_.Notice("start " + f.program + HostProgramName());
}

}  // namespace nestwing
