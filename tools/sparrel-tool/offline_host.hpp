// Stand-ins for the few KXA_ functions the classifier needs when no mail
// client runs (sparrel-tool, the benchmarks, the tests): memory, the temporary
// folder and the text and file converters, bound into sparrel::Api().
#pragma once
#include <string>
#include <string_view>

namespace sparrel::offline {

// Binds KXA_Alloc/ReAlloc/Free, KXA_GetTempFolder (returning tempFolder,
// which must end in '/'), the text converters and KXA_B64Convert,
// KXA_QPConvert, KXA_B64Text, KXA_QPText, KXA_MIMEHeader into Api(). Other
// members are left as they are.
void InstallConverters(const std::string& tempFolder);

// The decoders behind them, as pure functions.
std::string DecodeBase64Lines(std::string_view text);  // skips what is not Base64; padding ends a quantum
std::string DecodeQuotedPrintable(std::string_view text);
std::string DecodeMimeHeaderText(std::string_view text);  // RFC 2047 encoded words to CP932

}  // namespace sparrel::offline
