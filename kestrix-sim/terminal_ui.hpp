// The desktop services as a terminal shows them: message boxes are printed
// on stderr in UTF-8 as "[box CAPTION] TEXT [Buttons] -> Answer" (with
// " (default No)" after the buttons when the default is not the first), and
// answered from the answer queue (--answers, shared with the forms), else
// by --answer, else interactively when stdin is a terminal (an empty line
// takes the default), else with the default button.
#pragma once
#include <iostream>
#include <string>

#include "kestrix-sim/answer_queue.hpp"
#include "platform/ui.hpp"

namespace kestrix {

class TerminalUi final : public platform::Ui {
 public:
  TerminalUi(std::string answer, AnswerQueue& queue, bool shift, bool ctrl, std::ostream& screen = std::cerr);

  using platform::Ui::ShowMessageBox;
  platform::Answer ShowMessageBox(const std::string& text, const std::string& caption, platform::Icon icon,
                                  platform::Buttons buttons, platform::Answer defaultButton) override;
  void Beep(platform::Sound sound) override;
  bool PlaySoundFile(const std::string& path) override;
  bool KeyHeld(platform::Key key) override;

  // Keys count as held only while the host starts (KXC_OnStart).
  void SetStarting(bool starting) { starting_ = starting; }
  int boxes() const { return boxes_; }
  // Boxes with the error icon: how a plug-in tells the user it refused or failed.
  int errorBoxes() const { return errorBoxes_; }

 private:
  static platform::Answer Choose(const std::string& word, platform::Buttons buttons, platform::Answer defaultButton,
                                 bool& ok);
  std::string answer_;
  AnswerQueue& queue_;
  std::ostream& screen_;
  bool shift_, ctrl_;
  bool starting_ = false;
  int boxes_ = 0;
  int errorBoxes_ = 0;
};

}  // namespace kestrix
