// The plain message boxes of the filter's commands.
#pragma once
#include <string>
#include <string_view>

namespace sparrel {

// An information box with an OK button.
void ShowMessage(std::string_view text);
// A Yes/No question; true for Yes.
bool ConfirmYesNo(std::string_view text, std::string_view title);

}  // namespace sparrel
