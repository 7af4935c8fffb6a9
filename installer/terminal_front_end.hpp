// The wizard and the uninstaller dialog on a terminal. Each page is printed
// with its controls (a control's accelerator letter in brackets, disabled
// ones marked) and a choice is read: first from the answer queue (--answer,
// --answers, for tests and scripts), else typed on the terminal when there is
// one, else the window's default (Next, then Cancel, on page 1; Finish on
// page 2; Close in the uninstaller; the first button of a message box; a
// cancelled folder browser). Message boxes print as kestrix-sim prints them.
//
// A typed answer that fits no choice is said so and asked again. A queued
// one stops the run (UnfitAnswer, naming the box): the script no longer
// matches what Nestwing shows, and going on would spend its later answers on
// the wrong boxes.
#pragma once
#include <deque>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "installer/front_end.hpp"

namespace nestwing {

struct UnfitAnswer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TerminalFrontEnd final : public FrontEnd {
 public:
  // `terminal` is read when the queue is used up; nullptr: nobody types.
  TerminalFrontEnd(std::deque<std::string> answers, std::istream* terminal, std::ostream& out);

  platform::Answer ShowBox(const std::string& text, const std::string& caption, platform::Icon icon,
                           platform::Buttons buttons) override;
  std::optional<std::string> BrowseForFolder(const std::string& title) override;
  void Notice(const std::string& text) override;
  int RunWizard(InstallWizard& wizard) override;
  int RunUninstaller(UninstallerDialog& dialog) override;

 private:
  // The next answer (queue, then terminal); nullopt when there is none.
  std::optional<std::string> Ask(const std::string& prompt);
  // An answer that fits no choice of `box` (its name as shown).
  void Unknown(const std::string& answer, const std::string& box);
  int RunSelectPage(InstallWizard& wizard);
  int RunFinishPage(InstallWizard& wizard);

  std::deque<std::string> answers_;
  bool queued_ = false;  // the last answer came from the queue
  std::istream* terminal_;
  std::ostream& out_;
};

// Reads an answers file: one answer a line; blank lines and # comments are skipped.
std::deque<std::string> ReadAnswers(const std::string& text);

}  // namespace nestwing
