/*
 * Maps each Text to an English and a Japanese constant in a table indexed by the enum's value.
 * TextOf picks one of the two by Language and converts it to the system's narrow text. Format
 * fills the "%s" places in a text with arguments given by the caller. LanguageOf turns the user's
 * language abbreviation into a Language.
 */
#include "installer/texts.hpp"

#include <string_view>

#include "nestwing/messages.hpp"
#include "platform/system_text.hpp"

namespace nestwing {
namespace {

struct Entry {
  std::string_view english, japanese;
};

// Indexed by Text.
constexpr Entry kTexts[] = {
    {msg::kInstallStartedEn, msg::kInstallStartedJa},
    {msg::kHostRunningEn, msg::kHostRunningJa},
    {msg::kUpdateStartedEn, msg::kUpdateStartedJa},
    {msg::kAskUninstallEn, msg::kAskUninstallJa},
    {msg::kUninstallHintEn, msg::kUninstallHintJa},
    {msg::kSpecifyHostFolderEn, msg::kSpecifyHostFolderJa},
    {msg::kFileNotFoundEn, msg::kFileNotFoundJa},
    {msg::kSpecifyFolderEn, msg::kSpecifyFolderJa},
    {msg::kNotInProgramFolderEn, msg::kNotInProgramFolderJa},
    {msg::kFolderNotFoundEn, msg::kFolderNotFoundJa},
    {msg::kShortcutFailedEn, msg::kShortcutFailedJa},
    {msg::kUninstallFailedEn, msg::kUninstallFailedJa},
    {msg::kInstallFailedEn, msg::kInstallFailedJa},
    {msg::kRefusedPackageEn, msg::kRefusedPackageJa},
    {msg::kRefusedRecordEn, msg::kRefusedRecordJa},
    {msg::kRefusedLinkEn, msg::kRefusedLinkJa},
    {msg::kInstallerCaption, msg::kInstallerCaption},
    {msg::kUninstallerCaption, msg::kUninstallerCaption},
    {msg::kSelectFolderEn, msg::kSelectFolderJa},
    {msg::kToProgramFolderEn, msg::kToProgramFolderJa},
    {msg::kToDataFolderEn, msg::kToDataFolderJa},
    {msg::kExtractOnlyEn, msg::kExtractOnlyJa},
    {msg::kCompletedEn, msg::kCompletedJa},
    {msg::kRunHostEn, msg::kRunHostJa},
    {msg::kMakeShortcutEn, msg::kMakeShortcutJa},
    {msg::kUninstallTitleEn, msg::kUninstallTitleJa},
    {msg::kUninstallButtonEn, msg::kUninstallButtonJa},
    {msg::kCloseButtonEn, msg::kCloseButtonJa},
    {msg::kNextButtonEn, msg::kNextButtonJa},
    {msg::kCancelButtonEn, msg::kCancelButtonJa},
    {msg::kFinishButtonEn, msg::kFinishButtonJa},
};
// This catches a table whose length differs from the enum, but not entries in the wrong order.
static_assert(std::size(kTexts) == static_cast<std::size_t>(Text::FinishButton) + 1, "one entry per Text");

}  // namespace

Language LanguageOf(const std::string& abbreviation) {
  // Only the exact "JPN" gives Japanese, and every other abbreviation gives English.
  return abbreviation == "JPN" ? Language::Japanese : Language::English;
}

std::string TextOf(Text text, Language language) {
  const Entry& e = kTexts[static_cast<std::size_t>(text)];
  // The conversion runs on every call, so nothing is cached.
  return platform::SystemTextFromCp932(language == Language::Japanese ? e.japanese : e.english);
}

std::string Format(Text text, Language language, std::initializer_list<std::string> arguments) {
  const std::string pattern = TextOf(text, language);
  std::string out;
  auto next = arguments.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A "%s" with no argument left is dropped, extra arguments are ignored, and any other '%' is
    // copied as is. For example, "%s in %s" with {"a"} gives "a in ".
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      if (next != arguments.end()) out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace nestwing
