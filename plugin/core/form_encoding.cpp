/*
 * Form-encodes a text byte by byte: bytes that Stays accepts are copied, a blank becomes "+", and
 * every other byte becomes "%" with two hexadecimal digits.
 */
#include "plugin/core/form_encoding.hpp"

namespace sparrel {
namespace {
bool Stays(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("*._-$!'()").find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

std::string FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += '+';
    } else if (Stays(c)) {
      out += ch;
    } else {
      out += '%';
      // The high nibble comes first, so byte 0xE3 gives "%e3".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace sparrel
