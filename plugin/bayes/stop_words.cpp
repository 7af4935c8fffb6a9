#include "plugin/bayes/stop_words.hpp"

#include <algorithm>

#include "plugin/core/text.hpp"

namespace sparrel {

void StopWordList::LoadFromText(std::string_view text) {
  set_.clear();
  words_.clear();
  for (const auto& line : SplitLines(text)) {
    const std::string w = ToLowerAscii(Trim(line));
    if (!w.empty()) words_.push_back(w);
  }
  std::sort(words_.begin(), words_.end());
  words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
  shortest_ = words_.empty() ? 1 : words_.front().size();
  longest_ = 0;
  for (const auto& w : words_) {
    set_.insert(w);
    shortest_ = std::min(shortest_, w.size());
    longest_ = std::max(longest_, w.size());
  }
}

bool StopWordList::Contains(std::string_view word) const {
  // Tokens are short: lower-case into a small buffer (ASCII letters only;
  // double-byte characters stay as they are, as ToLowerAscii leaves them).
  if (word.size() < shortest_ || word.size() > longest_) return false;
  char buf[64];
  if (word.size() > sizeof buf) return set_.count(ToLowerAscii(word)) > 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    buf[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (IsLeadByte(c) && i + 1 < word.size()) {
      ++i;
      buf[i] = word[i];
    }
  }
  return set_.count(std::string_view(buf, word.size())) > 0;
}

}  // namespace sparrel
