// Message boxes, beeps, sounds and the keyboard's modifier state: the desktop
// services the plug-in reaches for. The substitute mail client installs an
// implementation that prints boxes on the terminal; tests install RecordingUi.
#pragma once
#include <string>

namespace platform {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };
enum class Sound { Default, Error, Question, Warning, Information };
enum class Key { Shift, Ctrl };

// The first button of a box, its default unless the caller names another.
inline Answer FirstButton(Buttons buttons) {
  return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
}
// `wanted` when the box has such a button, else its first button.
inline Answer DefaultButtonOf(Buttons buttons, Answer wanted) {
  const bool yesNo = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
  const bool cancel = buttons == Buttons::OkCancel || buttons == Buttons::YesNoCancel;
  const bool has = wanted == Answer::Cancel ? cancel : (wanted == Answer::Yes || wanted == Answer::No) == yesNo;
  return has ? wanted : FirstButton(buttons);
}

class Ui {
 public:
  virtual ~Ui() = default;
  // Texts are CP932, as the plug-in holds them. The first button is the default.
  Answer ShowMessageBox(const std::string& text, const std::string& caption, Icon icon, Buttons buttons) {
    return ShowMessageBox(text, caption, icon, buttons, FirstButton(buttons));
  }
  // `defaultButton` is the one that Enter chooses, and a box that nobody
  // answers (a question whose safe answer is No defaults to No).
  virtual Answer ShowMessageBox(const std::string& text, const std::string& caption, Icon icon, Buttons buttons,
                                Answer defaultButton) = 0;
  virtual void Beep(Sound sound) = 0;
  virtual bool PlaySoundFile(const std::string& path) = 0;
  virtual bool KeyHeld(Key key) = 0;
};

// Answers every box with its default button and plays nothing: the
// behaviour when no desktop is attached.
class HeadlessUi final : public Ui {
 public:
  using Ui::ShowMessageBox;
  Answer ShowMessageBox(const std::string&, const std::string&, Icon, Buttons buttons, Answer defaultButton) override {
    return DefaultButtonOf(buttons, defaultButton);
  }
  void Beep(Sound) override {}
  bool PlaySoundFile(const std::string&) override { return false; }
  bool KeyHeld(Key) override { return false; }
};

}  // namespace platform
