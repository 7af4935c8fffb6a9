// What the wizard and the uninstaller dialog need of the desktop, and the
// front end that shows them: Win32 dialogs on Windows, here the terminal
// (terminal_front_end.hpp). The models hold the controls and their rules;
// a front end only shows them and passes the user's choices on.
#pragma once
#include <optional>
#include <string>

#include "platform/ui.hpp"

namespace nestwing {

class InstallWizard;
class UninstallerDialog;

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual platform::Answer ShowBox(const std::string& text, const std::string& caption, platform::Icon icon,
                                   platform::Buttons buttons) = 0;
  // The folder browser (file-system folders only); nullopt when cancelled.
  virtual std::optional<std::string> BrowseForFolder(const std::string& title) = 0;
  // Something done outside the window (a document opened, a program
  // started), for front ends that have no other way of showing it.
  virtual void Notice(const std::string& text) = 0;
};

class FrontEnd : public Dialogs {
 public:
  // Each runs until the user ends the window; the result is the program's
  // exit code (1 finished or closed, 0 cancelled).
  virtual int RunWizard(InstallWizard& wizard) = 0;
  virtual int RunUninstaller(UninstallerDialog& dialog) = 0;
};

// The results the windows end with.
inline constexpr int kStoppedEarly = 0;
inline constexpr int kFinished = 1;

}  // namespace nestwing
