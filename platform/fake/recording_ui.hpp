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
  };
  std::vector<Box> boxes;
  std::vector<Sound> beeps;
  std::vector<std::string> sounds;
  std::deque<Answer> answers;  // taken in order; when empty the first button is chosen
  bool shift = false, ctrl = false;

  Answer ShowMessageBox(const std::string& text, const std::string& caption, Icon icon, Buttons buttons) override {
    boxes.push_back({text, caption, icon, buttons});
    if (!answers.empty()) {
      const Answer a = answers.front();
      answers.pop_front();
      return a;
    }
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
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
