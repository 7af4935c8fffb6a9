#include "kestrix-sim/text.hpp"
#include "kestrix-sim/terminal_ui.hpp"

#include <unistd.h>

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
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    out += utf8[i] == '\n' ? std::string("\n    ") : std::string(1, utf8[i]);
  }
  return out;
}

}  // namespace

std::deque<std::string> ReadAnswers(const std::string& text) {
  std::deque<std::string> answers;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const auto end = text.find('\n', pos);
    const std::string line = TrimBlanks(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (!line.empty() && line[0] != '#') answers.push_back(Lower(line));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return answers;
}

TerminalUi::TerminalUi(std::string answer, std::deque<std::string> queue, bool shift, bool ctrl)
    : answer_(Lower(std::move(answer))), queue_(std::move(queue)), shift_(shift), ctrl_(ctrl) {}

Answer TerminalUi::Choose(const std::string& word, Buttons buttons, Answer defaultButton, bool& ok) {
  const auto answer = platform::AnswerOfWord(word, buttons, defaultButton);
  ok = answer.has_value();
  return answer.value_or(defaultButton);
}

Answer TerminalUi::ShowMessageBox(const std::string& text, const std::string& caption, platform::Icon icon,
                                  Buttons buttons, Answer defaultButton) {
  ++boxes_;
  defaultButton = platform::DefaultButtonOf(buttons, defaultButton);
  std::cerr << "[box " << platform::Cp932ToUtf8(caption) << "]" << IconText(icon) << " "
            << Indented(platform::Cp932ToUtf8(text)) << " " << ButtonsText(buttons)
            << platform::DefaultButtonText(buttons, defaultButton);
  Answer answer = defaultButton;
  bool ok = true;
  if (!queue_.empty()) {
    answer = Choose(queue_.front(), buttons, defaultButton, ok);
    queue_.pop_front();
  } else if (!answer_.empty()) {
    answer = Choose(answer_, buttons, defaultButton, ok);
  } else if (::isatty(STDIN_FILENO) && buttons != Buttons::Ok) {
    for (;;) {
      std::cerr << " ? " << std::flush;
      std::string line;
      if (!std::getline(std::cin, line)) break;
      answer = Choose(Lower(TrimBlanks(line)), buttons, defaultButton, ok);
      if (ok) break;
      std::cerr << "(answer yes, no, ok or cancel)";
    }
  }
  std::cerr << " -> " << AnswerText(answer) << std::endl;
  if (icon == platform::Icon::Error) ++errorBoxes_;
  return answer;
}

void TerminalUi::Beep(platform::Sound) { std::cerr << "[beep]" << std::endl; }

bool TerminalUi::PlaySoundFile(const std::string& path) {
  std::cerr << "[sound] " << platform::Cp932ToUtf8(path) << std::endl;
  return platform::FileExists(path);
}

bool TerminalUi::KeyHeld(platform::Key key) {
  if (!starting_) return false;
  return key == platform::Key::Shift ? shift_ : ctrl_;
}

}  // namespace kestrix
