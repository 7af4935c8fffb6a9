/*
 * Reads the '&' marks of dialog captions: one function finds the first marked character, folding
 * only A–Z to lower case, and the other drops each mark but keeps the character after it.
 */
#include "installer/controls.hpp"

namespace nestwing {

char AcceleratorOf(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    const char c = caption[++i];
    // A doubled mark is a literal '&', and the loop's own step moves past it.
    if (c == '&') continue;
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return 0;
}

std::string PlainCaption(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

}  // namespace nestwing
