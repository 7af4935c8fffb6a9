/*
 * Serves the desktop interface through Win32: message boxes whose icon, buttons and default button
 * come from the shared enums, beeps, asynchronous sound files and modifier-key checks, plus a loop
 * that drains the thread's message queue. SystemDesktopUi hands out a single function-local
 * instance.
 */
#include <windows.h>
#include <mmsystem.h>

#include "platform/files.hpp"
#include "platform/system_desktop.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

UINT IconFlag(Icon icon) {
  switch (icon) {
    case Icon::Information: return MB_ICONINFORMATION;
    case Icon::Warning: return MB_ICONWARNING;
    case Icon::Error: return MB_ICONERROR;
    case Icon::Question: return MB_ICONQUESTION;
    case Icon::None: break;
  }
  return 0;
}

UINT ButtonsFlag(Buttons buttons) {
  switch (buttons) {
    case Buttons::OkCancel: return MB_OKCANCEL;
    case Buttons::YesNo: return MB_YESNO;
    case Buttons::YesNoCancel: return MB_YESNOCANCEL;
    case Buttons::Ok: break;
  }
  return MB_OK;
}

// Which of the box's buttons (first, second, third) `answer` is.
UINT DefaultFlag(Buttons buttons, Answer answer) {
  // DefaultButtonOf settles which answer is the default first; Cancel is then the third button on
  // YesNoCancel but the second on OkCancel.
  const Answer chosen = DefaultButtonOf(buttons, answer);
  if (chosen == Answer::Cancel && buttons == Buttons::YesNoCancel) return MB_DEFBUTTON3;
  if (chosen == Answer::No || (chosen == Answer::Cancel && buttons == Buttons::OkCancel)) return MB_DEFBUTTON2;
  return MB_DEFBUTTON1;
}

class WindowsUi final : public Ui {
 public:
  using Ui::ShowMessageBox;
  Answer ShowMessageBox(const std::string& text, const std::string& caption, Icon icon, Buttons buttons,
                        Answer defaultButton) override {
    const int result = MessageBoxW(GetActiveWindow(), win32::Widen(text).c_str(), win32::Widen(caption).c_str(),
                                   IconFlag(icon) | ButtonsFlag(buttons) | DefaultFlag(buttons, defaultButton));
    switch (result) {
      case IDOK: return Answer::Ok;
      case IDYES: return Answer::Yes;
      case IDNO: return Answer::No;
      case IDCANCEL: return Answer::Cancel;
      default: return DefaultButtonOf(buttons, defaultButton);  // no box could be shown
    }
  }
  void Beep(Sound sound) override {
    // Indexed by the Sound value, so the enum's order must match this table's.
    static constexpr UINT kTypes[] = {MB_OK, MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK};
    MessageBeep(kTypes[static_cast<int>(sound)]);
  }
  bool PlaySoundFile(const std::string& path) override {
    // Returns at once; SND_NODEFAULT keeps a missing file silent instead of playing the default
    // sound.
    return PlaySoundW(win32::Widen(NativePath(path)).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
  }
  // A negative key state means the key was down as of the last message this thread read.
  bool KeyHeld(Key key) override { return GetKeyState(key == Key::Shift ? VK_SHIFT : VK_CONTROL) < 0; }
};

}  // namespace

Ui* SystemDesktopUi() {
  static WindowsUi ui;
  return &ui;
}

std::size_t DispatchSystemMessages() {
  std::size_t ran = 0;
  MSG message;
  // Takes every waiting message without blocking and returns how many ran, zero when the queue was
  // empty.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
    ++ran;
  }
  return ran;
}

}  // namespace platform
