/*
 * Compares names byte by byte with only the ASCII letters A to Z folded to lower case, so every
 * other byte must match exactly.
 */
#include "platform/file_names.hpp"

#include <algorithm>

namespace platform {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

bool SameNameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace platform
