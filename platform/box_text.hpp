// A message box as text, for front ends that print boxes and read typed
// answers (kestrix-sim's desktop, Nestwing's terminal): how buttons, icons
// and answers read, and which button a typed word chooses.
#pragma once
#include <optional>
#include <string>

#include "platform/ui.hpp"

namespace platform {

const char* ButtonsText(Buttons buttons);  // "[Yes/No]"
const char* AnswerText(Answer answer);     // "Yes"
const char* IconText(Icon icon);           // " (?)", "" for none
// The button a lower-case word chooses: yes/y and ok/o the first, no/n and
// cancel/c the other (as near as the box has one), an empty word the
// default; nullopt for any other word.
std::optional<Answer> AnswerOfWord(const std::string& word, Buttons buttons);
std::optional<Answer> AnswerOfWord(const std::string& word, Buttons buttons, Answer defaultButton);
// " (default No)" when the default is not the first button, else nothing.
std::string DefaultButtonText(Buttons buttons, Answer defaultButton);

}  // namespace platform
