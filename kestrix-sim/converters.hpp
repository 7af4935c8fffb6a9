// The mail client's text converters as pure functions over byte strings.
// CP932 (Shift-JIS with the Windows extensions) is the host's inner code
// page: "decode" turns a foreign text into CP932, "encode" turns CP932 into
// the foreign form. None of them throws or fails on malformed input: bytes
// that make no sense are passed through or become '?'.
#pragma once
#include <string>

namespace kestrix {

// ISO-2022-JP and EUC-JP are mapped arithmetically between JIS X 0208 rows
// and Shift-JIS, as Windows does (code pages 50221 and 51932), so the NEC
// special characters of row 13 (circled digits and the like) survive.
std::string Iso2022JpToCp932(const std::string& text);
std::string Cp932ToIso2022Jp(const std::string& text);
std::string EucJpToCp932(const std::string& text);
std::string Cp932ToEucJp(const std::string& text);
// Any other character set goes through iconv; an unknown name leaves the text as it is.
std::string CharsetToCp932(const std::string& text, const std::string& charset);
std::string Cp932ToCharset(const std::string& text, const std::string& charset);

// Base64 (RFC 2045). Decoding skips every byte outside the alphabet, lets
// '=' end a group (so concatenated pieces decode), and keeps the whole bytes
// of a truncated last group.
std::string Base64Decode(const std::string& text);
std::string Base64Encode(const std::string& data, std::size_t lineLength = 76);  // CR LF between lines; 0 = one line
// Quoted-printable (RFC 2045). A '=' that starts no valid escape stays as it is.
std::string QuotedPrintableDecode(const std::string& text);
std::string QuotedPrintableEncode(const std::string& data);

// RFC 2047 encoded words ("=?charset?B?...?=", "=?charset?Q?...?=") decoded
// into CP932; blanks between two encoded words are dropped. `charset` gets
// the character set of the first encoded word ("" when there is none).
std::string DecodeMimeHeader(const std::string& text, std::string* charset = nullptr);
// The reverse: a text with non-ASCII bytes becomes one encoded word (B
// encoding) in `charset` (default ISO-2022-JP); an ASCII text stays as it is.
std::string EncodeMimeHeader(const std::string& text, const std::string& charset = "");

// True when `text` has a byte at or above 0x80.
bool HasEightBit(const std::string& text);
// The length of the longest prefix of at most `limit` bytes that does not
// end inside a CP932 double-byte character.
std::size_t Cp932SafeLength(const std::string& text, std::size_t limit);

}  // namespace kestrix
