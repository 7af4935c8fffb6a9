#include "plugin/bayes/stop_words.hpp"

#include <algorithm>

#include "plugin/core/text.hpp"

namespace sparrel {
namespace {
// The quick refusal's place for a lower-cased word: its length, first two
// and last bytes mixed into 16 bits. Words that differ there rarely share
// a place, so nearly every token that is no stop word is refused here.
std::size_t QuickPlace(std::string_view w) {
  const std::uint32_t firstTwo = static_cast<std::uint32_t>(static_cast<unsigned char>(w[0])) << 8 |
                                 (w.size() > 1 ? static_cast<unsigned char>(w[1]) : 0u);
  const std::uint32_t key = (firstTwo << 8 | static_cast<unsigned char>(w.back())) ^ static_cast<std::uint32_t>(w.size()) << 24;
  return (key * 0x9E3779B1u) >> 16;
}

std::size_t Fnv(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}
}  // namespace

void StopWordList::LoadFromText(std::string_view text) {
  Clear();
  for (const auto& line : SplitLines(text)) {
    const std::string w = ToLowerAscii(Trim(line));
    if (!w.empty()) words_.push_back(w);
  }
  std::sort(words_.begin(), words_.end());
  words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
  shortest_ = words_.empty() ? 1 : words_.front().size();
  longest_ = 0;
  std::size_t size = 16;
  while (size < words_.size() * 2 + 2) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const auto& w = words_[i];
    std::size_t s = Fnv(w) & (size - 1);
    while (slots_[s] != 0) s = (s + 1) & (size - 1);
    slots_[s] = static_cast<std::uint16_t>(i + 1);
    quick_.set(QuickPlace(w));
    shortest_ = std::min(shortest_, w.size());
    longest_ = std::max(longest_, w.size());
  }
}

bool StopWordList::Contains(std::string_view word) const {
  if (slots_.empty() || word.size() < shortest_ || word.size() > longest_) return false;
  // Tokens are short: lower-case into a small buffer (ASCII letters only;
  // double-byte characters stay as they are, as ToLowerAscii leaves them).
  char buf[64];
  buf[0] = buf[1] = '\0';  // read by QuickPlace; the compiler cannot see that the loop always sets them
  if (word.size() > sizeof buf) return std::binary_search(words_.begin(), words_.end(), ToLowerAscii(word));
  for (std::size_t i = 0; i < word.size(); ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    buf[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (IsLeadByte(c) && i + 1 < word.size()) {
      ++i;
      buf[i] = word[i];
    }
  }
  const std::string_view lower(buf, word.size());
  if (!quick_.test(QuickPlace(lower))) return false;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = Fnv(lower) & mask; slots_[s] != 0; s = (s + 1) & mask)
    if (words_[slots_[s] - 1] == lower) return true;
  return false;
}

}  // namespace sparrel
