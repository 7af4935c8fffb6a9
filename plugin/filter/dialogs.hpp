// The plain message boxes of the filter's commands.
#pragma once
#include <string>
#include <string_view>

namespace sparrel {

// An information box with an OK button.
void ShowMessage(std::string_view text);
// Which button of a Yes/No question Enter (or no answer at all) chooses.
enum class DefaultAnswer { Yes, No };
// A Yes/No question; true for Yes.
bool ConfirmYesNo(std::string_view text, std::string_view title, DefaultAnswer byDefault = DefaultAnswer::Yes);

}  // namespace sparrel
