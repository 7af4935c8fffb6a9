// Character-set conversion (iconv names: "CP932", "UTF-8", "ISO-2022-JP",
// "EUC-JP", "UTF-7", ...). Bytes with no form in the target become '?'.
#pragma once
#include <string>

namespace platform {

std::string ConvertText(const std::string& text, const char* from, const char* to);
inline std::string Cp932ToUtf8(const std::string& s) { return ConvertText(s, "CP932", "UTF-8"); }
inline std::string Utf8ToCp932(const std::string& s) { return ConvertText(s, "UTF-8", "CP932"); }

}  // namespace platform
