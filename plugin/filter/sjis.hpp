// Character-wise searches and conversions over Shift-JIS (CP932) text. An
// ASCII byte such as '@' or '[' can also be the second byte of a double-byte
// character, so searches step over whole characters instead of bytes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "plugin/core/text.hpp"

namespace sparrel {

// Byte position of the first character `ch` at or after `from` (a character
// boundary), or npos.
std::size_t FindCharMb(std::string_view text, char ch, std::size_t from = 0);
inline bool ContainsCharMb(std::string_view text, char ch) {
  return FindCharMb(text, ch) != std::string_view::npos;
}

// Whether `needle` occurs in `text` starting at a character boundary (a
// double-byte text never matches across two characters).
bool ContainsTextMb(std::string_view text, std::string_view needle);

// Full-width kana, letters, digits and the common symbols become their
// half-width forms, so an address typed in a Japanese input mode compares
// with the ASCII address in a mail.
std::string ToHalfWidth(std::string_view text);

}  // namespace sparrel
