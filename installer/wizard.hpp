// The installation wizard: page 1 chooses where the plug-in goes and installs
// it on Next, page 2 reports and offers the readme, the uninstaller's
// shortcut and starting the mail client.
#pragma once
#include <string>

#include "installer/controls.hpp"
#include "installer/front_end.hpp"
#include "installer/host_client.hpp"
#include "installer/install_plan.hpp"
#include "installer/package.hpp"
#include "installer/texts.hpp"

namespace nestwing {

struct InstallContext {
  Folders folders;
  PackageDescription package;
  std::string packageFileName;  // as given on the command line, with its extension
  std::string ownFileName;      // the running program's file name
  Language language = Language::English;
};

class InstallWizard final {
 public:
  struct SelectPage {
    std::string caption, status, explanation;
    Control program{static_cast<int>(Choice::ProgramFolder)};
    Control data{static_cast<int>(Choice::DataFolder)};
    Control extract{static_cast<int>(Choice::ExtractOnly)};
    std::string folder;  // the folder edit (1007)
    Control browse{1008, "...", false};
    Control next{0}, cancel{0};
  };
  struct FinishPage {
    std::string caption, completed, note;
    Control runHost{1010}, shortcut{1009};
    Control finish{0}, close{0};
  };
  static constexpr int kRunHost = 1010, kShortcut = 1009;

  // Shows page 1: looks for an earlier installation and preselects.
  InstallWizard(InstallContext context, Dialogs& dialogs);

  int Page() const { return page_; }
  const SelectPage& selectPage() const { return select_; }
  const FinishPage& finishPage() const { return finish_; }
  InstallState State() const { return state_; }
  Choice Chosen() const;

  // Page 1. A disabled control ignores its event.
  void Choose(Choice choice);
  void SetFolderText(const std::string& text);
  void Browse();
  // Installs; false when a warning keeps page 1 open.
  bool Next();

  // Page 2.
  void Toggle(int checkBoxId);
  void Finish();

  const std::string& Target() const { return target_; }
  bool CopyFailed() const { return copyFailed_; }

 private:
  std::string Say(Text id) const { return TextOf(id, context_.language); }
  void Warn(const std::string& text);
  bool ChooseTarget();
  void Install();
  void ShowFinishPage();

  InstallContext context_;
  Dialogs& dialogs_;
  int page_ = 1;
  InstallState state_ = InstallState::New;
  SelectPage select_;
  FinishPage finish_;
  std::string target_;
  bool extractOnly_ = false, copyFailed_ = false;
};

}  // namespace nestwing
