// Small text helpers shared by the substitute mail client's parts.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrix {

std::string Lower(std::string s);  // ASCII letters only
// Without blanks, tabs and line ends at both ends.
std::string TrimBlanks(const std::string& s);
// The non-empty pieces between any of the `separators` characters.
std::vector<std::string> SplitNonEmpty(const std::string& text, std::string_view separators);
// The first word of `line` and what follows it (without the blanks between).
std::pair<std::string, std::string> FirstWord(const std::string& line);

}  // namespace kestrix
