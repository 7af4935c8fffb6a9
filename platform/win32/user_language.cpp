#include <windows.h>

#include <cstdlib>

#include "platform/user_language.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

// The system's own three-letter abbreviation of the user's interface language.
std::string UserLanguage() {
  wchar_t name[16] = {};
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (GetLocaleInfoW(locale, LOCALE_SABBREVLANGNAME, name, 16) <= 0) return "ENU";
  return win32::Narrow(name);
}

}  // namespace platform
