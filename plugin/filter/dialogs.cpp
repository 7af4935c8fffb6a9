/*
 * Thin wrappers over the platform message box: an OK box with a fixed caption, and a Yes/No
 * question with a chosen default button.
 */
#include "plugin/filter/dialogs.hpp"

#include "platform/services.hpp"

namespace sparrel {

namespace {
constexpr const char* kCaption = "Sparrel";
}

void ShowMessage(std::string_view text) {
  platform::ui().ShowMessageBox(std::string(text), kCaption, platform::Icon::None, platform::Buttons::Ok);
}

bool ConfirmYesNo(std::string_view text, std::string_view title, DefaultAnswer byDefault) {
  // Any value other than No picks Yes as the default button.
  const auto defaultButton = byDefault == DefaultAnswer::No ? platform::Answer::No : platform::Answer::Yes;
  // Only a Yes answer gives true; every other result counts as No.
  return platform::ui().ShowMessageBox(std::string(text), std::string(title), platform::Icon::Question,
                                       platform::Buttons::YesNo, defaultButton) == platform::Answer::Yes;
}

}  // namespace sparrel
