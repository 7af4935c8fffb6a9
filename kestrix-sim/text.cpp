/*
 * Small ASCII string helpers for parsing command lines: lowercasing, trimming blanks, splitting on
 * any of several separator characters, and taking the first word.
 */
#include "kestrix-sim/text.hpp"

#include <cctype>

namespace kestrix {

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string TrimBlanks(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::vector<std::string> SplitNonEmpty(const std::string& text, std::string_view separators) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto sep = text.find_first_of(separators, pos);
    // Runs of separators yield no empty pieces, so "a  b " split on " " gives "a" and "b".
    std::string part = text.substr(pos, sep == std::string::npos ? std::string::npos : sep - pos);
    if (!part.empty()) parts.push_back(std::move(part));
    if (sep == std::string::npos) break;
    pos = sep + 1;
  }
  return parts;
}

std::pair<std::string, std::string> FirstWord(const std::string& line) {
  // Splits at the first blank: "click  OK" gives "click" and "OK", "done" gives "done" and "", and
  // a leading blank gives an empty first word.
  const auto end = line.find_first_of(" \t");
  if (end == std::string::npos) return {line, ""};
  const auto rest = line.find_first_not_of(" \t", end);
  return {line.substr(0, end), rest == std::string::npos ? "" : line.substr(rest)};
}

}  // namespace kestrix
