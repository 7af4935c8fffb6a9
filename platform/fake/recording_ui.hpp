// A Ui for tests: records every box and beep, answers from a script.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/network.hpp"
#include "platform/ui.hpp"

namespace platform {

class RecordingUi final : public Ui {
 public:
  struct Box {
    std::string text, caption;
    Icon icon;
    Buttons buttons;
    Answer defaultButton;
  };
  std::vector<Box> boxes;
  std::vector<Sound> beeps;
  std::vector<std::string> sounds;
  std::deque<Answer> answers;  // taken in order; when empty the default button is chosen (as by Enter)
  bool shift = false, ctrl = false;

  using Ui::ShowMessageBox;
  Answer ShowMessageBox(const std::string& text, const std::string& caption, Icon icon, Buttons buttons,
                        Answer defaultButton) override {
    defaultButton = DefaultButtonOf(buttons, defaultButton);
    boxes.push_back({text, caption, icon, buttons, defaultButton});
    if (!answers.empty()) {
      const Answer a = answers.front();
      answers.pop_front();
      return a;
    }
    return defaultButton;
  }
  void Beep(Sound s) override { beeps.push_back(s); }
  bool PlaySoundFile(const std::string& path) override {
    sounds.push_back(path);
    return true;
  }
  bool KeyHeld(Key key) override { return key == Key::Shift ? shift : ctrl; }
};

class FakeNetwork final : public Network {
 public:
  bool connected = true;
  int dials = 0;
  bool Connected() override { return connected; }
  bool Dial() override {
    ++dials;
    return connected;
  }
};

}  // namespace platform
