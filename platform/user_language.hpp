// The user's language as the system's three-letter abbreviation ("JPN",
// "ENU", "ENG", "DEU", ...), as programs pick their texts and files by it.
// Here it comes from the locale (LC_ALL, LC_MESSAGES, LANG, first set).
#pragma once
#include <string>

namespace platform {

std::string UserLanguage();
// The abbreviation of a locale name such as "ja_JP.UTF-8" or "en_GB"; "ENU"
// for "C", "POSIX" and languages the table does not know.
std::string LanguageOfLocale(const std::string& locale);

}  // namespace platform
