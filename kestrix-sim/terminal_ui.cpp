/*
 * Implements the desktop services on a terminal. Each message box prints as one line and takes its
 * answer from the queue, else from the fixed answer given at construction, else from an
 * interactive prompt, else the default button. It counts boxes and error boxes, prints beeps and
 * sound paths, and reports Shift or Ctrl as held only while SetStarting(true) is in effect.
 */
#include "kestrix-sim/text.hpp"
#include "kestrix-sim/terminal_ui.hpp"

#include <cctype>
#include <iostream>

#include "platform/box_text.hpp"
#include "platform/files.hpp"
#include "platform/text_codec.hpp"

namespace kestrix {
namespace {

using platform::Answer;
using platform::AnswerText;
using platform::Buttons;
using platform::ButtonsText;
using platform::IconText;

// CR LF and LF become a new line indented under the box's text.
std::string Indented(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // CR LF loses its CR, and each LF becomes a new line indented four spaces, so "a\r\nb" prints
    // "a", then "    b".
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    out += utf8[i] == '\n' ? std::string("\n    ") : std::string(1, utf8[i]);
  }
  return out;
}

}  // namespace

TerminalUi::TerminalUi(std::string answer, AnswerQueue& queue, bool shift, bool ctrl, std::ostream& screen)
    : answer_(Lower(std::move(answer))), queue_(queue), screen_(screen), shift_(shift), ctrl_(ctrl) {}

Answer TerminalUi::Choose(const std::string& word, Buttons buttons, Answer defaultButton, bool& ok) {
  const auto answer = platform::AnswerOfWord(word, buttons, defaultButton);
  // ok tells whether the word named a button; when it did not, the default is returned.
  ok = answer.has_value();
  return answer.value_or(defaultButton);
}

Answer TerminalUi::ShowMessageBox(const std::string& text, const std::string& caption, platform::Icon icon,
                                  Buttons buttons, Answer defaultButton) {
  ++boxes_;
  // The default is normalized once, so the printed default and the returned default agree.
  defaultButton = platform::DefaultButtonOf(buttons, defaultButton);
  screen_ << "[box " << platform::Cp932ToUtf8(caption) << "]" << IconText(icon) << " "
          << Indented(platform::Cp932ToUtf8(text)) << " " << ButtonsText(buttons)
          << platform::DefaultButtonText(buttons, defaultButton);
  Answer answer = defaultButton;
  bool ok = true;
  if (const auto queued = queue_.Next()) {
    answer = Choose(Lower(*queued), buttons, defaultButton, ok);
    // A line meant for a form or a dialog: the queue is out of step with what the plug-in asks.
    if (!ok) {
      screen_ << " (queued answer '" << *queued << "' fits no button)";
      queue_.Misfit();
    }
  } else if (!answer_.empty()) {
    answer = Choose(answer_, buttons, defaultButton, ok);
  } else if (queue_.interactive() && buttons != Buttons::Ok) {
    while (const auto line = queue_.Ask(screen_, " ? ")) {
      answer = Choose(Lower(*line), buttons, defaultButton, ok);
      if (ok) break;
      screen_ << "(answer yes, no, ok or cancel)";
    }
  }
  screen_ << " -> " << AnswerText(answer) << std::endl;
  // Counted after the answer, whichever way it came.
  if (icon == platform::Icon::Error) ++errorBoxes_;
  return answer;
}

void TerminalUi::Beep(platform::Sound) { screen_ << "[beep]" << std::endl; }

bool TerminalUi::PlaySoundFile(const std::string& path) {
  screen_ << "[sound] " << platform::Cp932ToUtf8(path) << std::endl;
  // Nothing is played: the result reports only whether the file exists.
  return platform::FileExists(path);
}

bool TerminalUi::KeyHeld(platform::Key key) {
  // Outside the start-up phase, no key ever counts as held.
  if (!starting_) return false;
  return key == platform::Key::Shift ? shift_ : ctrl_;
}

}  // namespace kestrix
