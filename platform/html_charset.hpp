// The charset of a web document: the one its Content-Type header names,
// else the one a meta tag near its start names, else a guess from its bytes
// (ISO-2022-JP escapes, valid UTF-8, else Shift_JIS).
#pragma once
#include <string>

namespace platform {

// The iconv name of the document's charset ("UTF-8", "CP932", "EUC-JP",
// "ISO-2022-JP", "WINDOWS-1252"); labels we do not know are passed over.
std::string DetectCharset(const std::string& bytes, const std::string& contentType);

}  // namespace platform
