#include "plugin/bayes/stop_words.hpp"

#include <algorithm>

#include "plugin/core/text.hpp"

namespace sparrel {

void StopWordList::LoadFromText(std::string_view text) {
  words_.clear();
  for (const auto& line : SplitLines(text)) {
    const std::string w = ToLowerAscii(Trim(line));
    if (!w.empty()) words_.push_back(w);
  }
  std::sort(words_.begin(), words_.end());
  words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
}

bool StopWordList::Contains(std::string_view word) const {
  return std::binary_search(words_.begin(), words_.end(), ToLowerAscii(word));
}

}  // namespace sparrel
