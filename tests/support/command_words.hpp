// The words of the tests' command texts, split as a shell would split them
// but without one: the programs under test get an argument vector.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sparrel::test {

// The words of a test's command text, split much as a POSIX shell splits
// them: blanks separate, '...' quotes literally, "..." quotes with the
// escapes \" and \\ inside, and outside quotes a backslash takes a blank, a
// quote or another backslash after it literally. Before any other character
// it is itself, so a Windows path built into the text (C:\Users\...) stays
// whole. The tests' texts are their own; no shell ever reads them.
inline std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      const auto end = text.find('\'', i + 1);
      word += text.substr(i + 1, end - i - 1);
      i = end == std::string::npos ? text.size() : end;
    } else if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
        word += text[i];
      }
    } else if (c == '\\' && i + 1 < text.size() &&
               std::string_view(" \t\n'\"\\").find(text[i + 1]) != std::string_view::npos) {
      word += text[++i];
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace sparrel::test
