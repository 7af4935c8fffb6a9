// Text helpers over Shift-JIS (CP932) byte strings. Lengths count bytes;
// "character" positions step over double-byte characters, whose lead bytes
// are 0x81-0x9F and 0xE0-0xFC.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sparrel {

inline bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Byte length of the character starting at `pos` (1 or 2; 1 for a lone lead byte at the end).
// Inline: the tokenizer asks it for every character.
inline std::size_t CharLength(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
}

// The longest start of `text` of at most `maxBytes` bytes that does not
// split a double-byte character.
std::string_view LeadingBytes(std::string_view text, std::size_t maxBytes);
std::string Trim(std::string_view s);       // blanks and control characters at both ends
std::string_view TrimView(std::string_view s);  // the same without a copy
std::string TrimRight(std::string_view s);
std::string ToUpperAscii(std::string_view s);  // double-byte characters untouched
std::string ToLowerAscii(std::string_view s);
bool ContainsText(std::string_view haystack, std::string_view needle);
bool ContainsNoCase(std::string_view haystack, std::string_view needle);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view s, std::string_view prefix);
// An http or https address (scheme in any case). Only such addresses from
// servers, pages or mails are opened: anything else could start a program
// on the user's machine.
bool IsWebAddress(std::string_view address);
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);
// Lines split at CR LF, LF or CR; a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
std::string JoinLines(const std::vector<std::string>& lines);  // CR LF after each line

// Text between the first `open` and the next `close` after it; empty when either is missing.
std::string TextBetween(std::string_view text, std::string_view open, std::string_view close);
// Text after the first occurrence of `marker`; empty when it is missing.
std::string TextAfterFirst(std::string_view text, std::string_view marker);
// Value after `key` and one separator character, up to the line end, trimmed.
std::string ValueAfterKey(std::string_view text, std::string_view key);
// The two-character sequence backslash-n becomes CR LF.
std::string ExpandEscapedNewlines(std::string_view text);

std::string Base64Encode(std::string_view bytes);
// Skips characters outside the alphabet; stops at '='.
std::string Base64Decode(std::string_view text);

// Conversion of decimal text as the settings reader does it: surrounding
// blanks allowed, anything else raises ConversionError.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
long long ToInteger(std::string_view text);
// The settings' integers are 32-bit: a value outside that range is as
// unconvertible as a non-number (rather than wrapping to another value).
std::int32_t ToInt32(std::string_view text);
double ToFloat(std::string_view text);
std::optional<long long> TryInteger(std::string_view text);
// The shortest text that reads back to the same value, in plain decimal
// notation from 1E-5 up to 15 digits before the point.
std::string FloatToText(double value);

}  // namespace sparrel
