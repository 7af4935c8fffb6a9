// A program and its arguments as one Windows command line, quoted so that the
// started program's argument parser (CommandLineToArgvW's rules) gets back
// exactly the given words: no shell ever reads it.
#pragma once
#include <string>
#include <vector>

namespace platform::win32 {

inline void AppendArgument(std::wstring& line, const std::wstring& word) {
  if (!line.empty()) line += L' ';
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  for (auto it = word.begin();; ++it) {
    std::size_t backslashes = 0;
    while (it != word.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == word.end()) {
      line.append(backslashes * 2, L'\\');  // before the closing quote
      break;
    }
    if (*it == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    line += *it;
  }
  line += L'"';
}

inline std::wstring CommandLine(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (const auto& word : words) AppendArgument(line, word);
  return line;
}

}  // namespace platform::win32
