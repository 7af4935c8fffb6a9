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

class Ui {
 public:
  virtual ~Ui() = default;
  // Texts are CP932, as the plug-in holds them.
  virtual Answer ShowMessageBox(const std::string& text, const std::string& caption, Icon icon, Buttons buttons) = 0;
  virtual void Beep(Sound sound) = 0;
  virtual bool PlaySoundFile(const std::string& path) = 0;
  virtual bool KeyHeld(Key key) = 0;
};

// Answers every box with its first button and plays nothing: the behaviour
// when no desktop is attached.
class HeadlessUi final : public Ui {
 public:
  Answer ShowMessageBox(const std::string&, const std::string&, Icon, Buttons buttons) override {
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
  }
  void Beep(Sound) override {}
  bool PlaySoundFile(const std::string&) override { return false; }
  bool KeyHeld(Key) override { return false; }
};

}  // namespace platform
