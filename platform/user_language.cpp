/*
 * Maps a locale name to the system's three-letter language abbreviation by splitting off its
 * language and country and taking the first table row that matches.
 */
#include "platform/user_language.hpp"

namespace platform {
namespace {

struct LanguageName {
  const char* language;  // ISO 639 code
  // An empty country matches any country, or none.
  const char* country;   // ISO 3166 code, "" for the language's default
  const char* abbreviation;
};

// The system's abbreviations: the language's two letters and one letter for
// the country's variant.
constexpr LanguageName kLanguages[] = {
    {"ja", "", "JPN"},   {"en", "GB", "ENG"}, {"en", "AU", "ENA"}, {"en", "CA", "ENC"}, {"en", "NZ", "ENZ"},
    {"en", "IE", "ENI"}, {"en", "", "ENU"},   {"de", "AT", "DEA"}, {"de", "CH", "DES"}, {"de", "", "DEU"},
    {"fr", "CA", "FRC"}, {"fr", "BE", "FRB"}, {"fr", "CH", "FRS"}, {"fr", "", "FRA"},   {"it", "", "ITA"},
    {"es", "MX", "ESM"}, {"es", "", "ESN"},   {"pt", "BR", "PTB"}, {"pt", "", "PTG"},   {"nl", "BE", "NLB"},
    {"nl", "", "NLD"},   {"sv", "", "SVE"},   {"da", "", "DAN"},   {"fi", "", "FIN"},   {"nb", "", "NOR"},
    {"no", "", "NOR"},   {"pl", "", "PLK"},   {"cs", "", "CSY"},   {"hu", "", "HUN"},   {"ru", "", "RUS"},
    {"tr", "", "TRK"},   {"el", "", "ELL"},   {"ko", "", "KOR"},   {"zh", "TW", "CHT"}, {"zh", "HK", "ZHH"},
    {"zh", "SG", "ZHI"}, {"zh", "", "CHS"},
};

}  // namespace

std::string LanguageOfLocale(const std::string& locale) {
  // language[_COUNTRY][.encoding][@modifier]
  const std::string name = locale.substr(0, locale.find_first_of(".@"));
  const auto underscore = name.find('_');
  const std::string language = name.substr(0, underscore);
  // "en_GB.UTF-8@euro" yields language "en" and country "GB".
  const std::string country = underscore == std::string::npos ? "" : name.substr(underscore + 1);
  // The first match wins, so each language's country rows stand before its default row: "en_GB"
  // finds "ENG", while "en_US" passes the country rows and finds "ENU".
  for (const auto& l : kLanguages)
    if (language == l.language && (country == l.country || *l.country == '\0')) return l.abbreviation;
  // "C", "POSIX" and languages without a row end here.
  return "ENU";
}

}  // namespace platform
