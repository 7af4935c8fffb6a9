/*
 * Derives the language from the first non-empty variable among LC_ALL, LC_MESSAGES and LANG.
 */
#include "platform/user_language.hpp"

#include <cstdlib>

namespace platform {

std::string UserLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return LanguageOfLocale(value);
  }
  // The fallback when none of them is set.
  return "ENU";
}

}  // namespace platform
