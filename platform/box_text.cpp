/*
 * Text forms of message-box buttons, answers and icons, and the mapping from a typed lower-case
 * word to a button. Enum values outside the switches give an empty string.
 */
#include "platform/box_text.hpp"

namespace platform {

const char* ButtonsText(Buttons b) {
  switch (b) {
    case Buttons::Ok: return "[OK]";
    case Buttons::OkCancel: return "[OK/Cancel]";
    case Buttons::YesNo: return "[Yes/No]";
    case Buttons::YesNoCancel: return "[Yes/No/Cancel]";
  }
  return "";
}

const char* AnswerText(Answer a) {
  switch (a) {
    case Answer::Ok: return "OK";
    case Answer::Cancel: return "Cancel";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
  }
  return "";
}

const char* IconText(Icon icon) {
  switch (icon) {
    case Icon::Information: return " (i)";
    case Icon::Warning: return " (!)";
    case Icon::Error: return " (x)";
    case Icon::Question: return " (?)";
    case Icon::None: break;
  }
  return "";
}

std::optional<Answer> AnswerOfWord(const std::string& word, Buttons buttons) {
  // The two-argument form takes the first button as the default.
  return AnswerOfWord(word, buttons, FirstButton(buttons));
}

std::string DefaultButtonText(Buttons buttons, Answer defaultButton) {
  defaultButton = DefaultButtonOf(buttons, defaultButton);
  // Nothing is printed when the default is the first button.
  if (defaultButton == FirstButton(buttons)) return "";
  return std::string(" (default ") + AnswerText(defaultButton) + ")";
}

std::optional<Answer> AnswerOfWord(const std::string& word, Buttons buttons, Answer defaultButton) {
  const bool yesNo = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
  const bool cancel = buttons == Buttons::OkCancel || buttons == Buttons::YesNoCancel;
  // A word picks the button closest to its meaning: "cancel" on YesNo gives No and on Ok gives Ok,
  // while "no" on OkCancel gives Cancel.
  if (word == "yes" || word == "y" || word == "ok" || word == "o") return yesNo ? Answer::Yes : Answer::Ok;
  if (word == "cancel" || word == "c") return cancel ? Answer::Cancel : yesNo ? Answer::No : Answer::Ok;
  if (word == "no" || word == "n") return yesNo ? Answer::No : cancel ? Answer::Cancel : Answer::Ok;
  // An empty word, such as an empty typed line, takes the default.
  if (word.empty()) return DefaultButtonOf(buttons, defaultButton);
  return std::nullopt;
}

}  // namespace platform
