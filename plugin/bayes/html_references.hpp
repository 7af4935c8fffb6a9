// Character references and input checks for the short reading of HTML
// (plugin/bayes/simple_html.hpp): what the full parser does with them, for
// the cases where that is plain; NotPlainMarkup is thrown for the others.
#pragma once

#include <string>
#include <string_view>

namespace sparrel {

// The markup needs the full parser.
struct NotPlainMarkup {};

// The markup's ASCII classes, as the parser's tokenizer tests them.
inline bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || (c >= '0' && c <= '9'); }
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// False for input the parser replaces or reports and treats in ways of its
// own: NUL, control characters other than white space, C1 controls,
// non-characters, malformed UTF-8.
bool PlainHtmlInput(std::string_view utf8);

// Text as the parser's text nodes (or attribute values) hold it: character
// references decoded, CR LF and lone CR read as LF. Answers `raw` itself
// when there is nothing to decode, else the text written to `buffer`.
std::string_view DecodeHtmlText(std::string_view raw, std::string& buffer, bool inAttribute = false);

}  // namespace sparrel
