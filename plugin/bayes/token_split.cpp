// SplitIntoTokens: the separator table applied at character starts.
#include "plugin/bayes/tokenizer.hpp"

#include <array>
#include <bitset>
#include <cstring>
#include <stdexcept>

#include "platform/message_pump.hpp"
#include "plugin/core/text.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

// Byte classes for ReplaceSingleCharacters: 0 plain, 1 separator, 2 lead
// byte of a double-byte character.
using ByteKinds = std::array<std::uint8_t, 256>;
ByteKinds KindsOf(const std::bitset<256>& bytes) {
  ByteKinds kind{};
  for (int c = 0; c < 256; ++c)
    kind[static_cast<std::size_t>(c)] = IsLeadByte(static_cast<unsigned char>(c)) ? 2 : bytes.test(static_cast<std::size_t>(c)) ? 1 : 0;
  return kind;
}

struct SeparatorSets {
  std::vector<std::string> table;
  std::bitset<256> ordinaryBytes, japaneseBytes;  // single-byte separators
  std::bitset<65536> japaneseDouble;             // double-byte single-character separators
  ByteKinds ordinaryKinds{}, japaneseKinds{};  // KindsOf the byte sets
  std::size_t firstWord = 0;                      // first entry that is not a single character
};

const SeparatorSets& Separators() {
  static const SeparatorSets sets = [] {
    SeparatorSets s;
    for (const char* c : {" ", ",", "<", ">", "(", ")", "_", "/", "&", ".", "=", "|", ":", "?", "*", "[", "]", "-"})
      s.table.emplace_back(c);
    for (auto& l : SplitLines(msg::kSEPJ))
      if (!l.empty()) s.table.push_back(l);
    if (s.table.size() != 123) throw std::logic_error("token separator table must have 123 entries");
    for (std::size_t i = 0; i < s.table.size(); ++i) {
      const std::string& e = s.table[i];
      const bool single = e.size() == 1 || (e.size() == 2 && IsLeadByte(static_cast<unsigned char>(e[0])));
      if (!single) {
        if (s.firstWord == 0) s.firstWord = i;
        continue;
      }
      if (s.firstWord != 0) continue;  // single characters among the words keep their turn
      if (e.size() == 1) {
        (i < kOrdinarySeparators ? s.ordinaryBytes : s.japaneseBytes).set(static_cast<unsigned char>(e[0]));
        if (i < kOrdinarySeparators) s.japaneseBytes.set(static_cast<unsigned char>(e[0]));
      } else {
        s.japaneseDouble.set(static_cast<unsigned char>(e[0]) << 8 | static_cast<unsigned char>(e[1]));
      }
    }
    s.ordinaryKinds = KindsOf(s.ordinaryBytes);
    s.japaneseKinds = KindsOf(s.japaneseBytes);
    return s;
  }();
  return sets;
}

// Replaces every single-character separator of the sets by CR LF in one
// pass. Single characters matched at character starts never overlap, so one
// pass gives what one pass per table entry gives.
std::string ReplaceSingleCharacters(const std::string& s, const std::bitset<256>& bytes, const ByteKinds& kind,
                                    const std::bitset<65536>* doubles) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  const std::size_t n = s.size();
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t k = kind[p[i]];
    if (k == 0) {
      ++i;
      continue;
    }
    std::size_t len = 1;
    bool sep = k == 1;
    if (k == 2) {
      if (i + 1 < n) {
        len = 2;
        sep = doubles && doubles->test(static_cast<std::size_t>(p[i] << 8 | p[i + 1]));
      } else {
        sep = bytes.test(p[i]);  // a lone lead byte at the end is a character of its own
      }
    }
    if (sep) {
      out.append(s, run, i - run);
      out += "\r\n";
      run = i + len;
    }
    i += len;
  }
  out.append(s, run, n - run);
  return out;
}

// Steps 1, 2 and 4 in one pass for mail that is not Japanese: CR LF pairs
// dropped, TAB read as LF, and every single-character separator at a
// character start written as CR LF. The pass reads the text as the joining
// alone would have left it (see `next`), so a lead byte still takes the
// byte that follows it there.
std::string JoinAndSplitOrdinary(std::string_view text, const ByteKinds& kind) {
  std::string out(2 * text.size(), '\0');  // a byte becomes at most two
  char* o = out.data();
  const char* p = text.data();
  const char* const end = p + text.size();
  auto next = [&p, end]() -> int {
    while (p < end) {
      const char c = *p++;
      if (c == '\r' && p < end && *p == '\n') {
        ++p;
        continue;
      }
      return static_cast<unsigned char>(c == '\t' ? '\n' : c);
    }
    return -1;
  };
  for (int c = next(); c >= 0; c = next()) {
    const std::uint8_t k = kind[static_cast<std::size_t>(c)];
    if (k == 1) {
      *o++ = '\r';
      *o++ = '\n';
      continue;
    }
    *o++ = static_cast<char>(c);
    if (k == 2)  // a double-byte character, or a lone lead byte at the end
      if (const int trail = next(); trail >= 0) *o++ = static_cast<char>(trail);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

// Replaces every occurrence of `sep` that starts at a character start.
std::string ReplaceAtCharacterStarts(const std::string& s, const std::string& sep) {
  if (s.find(sep) == std::string::npos) return s;
  std::string out;
  out.reserve(s.size() + 16);
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, sep.size(), sep) == 0) {
      out += "\r\n";
      i += sep.size();
      continue;
    }
    const std::size_t n = CharLength(s, i);
    out.append(s, i, n);
    i += n;
  }
  return out;
}

// 5: trimmed and one blank appended, in place (the text can be long).
std::string TrimmedWithBlank(std::string s) {
  const std::string_view kept = TrimView(s);
  const std::size_t begin = static_cast<std::size_t>(kept.data() - s.data()), size = kept.size();
  s.erase(begin + size);
  s.erase(0, begin);
  s += ' ';
  return s;
}

}  // namespace

// ---- SplitIntoTokens -----------------------------------------------------------------------------

const std::vector<std::string>& TokenSeparatorTable() { return Separators().table; }

std::string SplitIntoTokens(std::string_view text, bool japanese) {
  const SeparatorSets& sets = Separators();
  std::string s;
  if (!japanese) {
    s = JoinAndSplitOrdinary(text, sets.ordinaryKinds);
    for (std::size_t k = 0; k < kOrdinarySeparators; ++k) platform::PumpMessages();
    return TrimmedWithBlank(std::move(s));
  }
  // 1-2: CR LF pairs go, TAB becomes a lone LF.
  s.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    s += text[i] == '\t' ? '\n' : text[i];
  }
  // 3: Japanese mail loses its ASCII and ideographic spaces.
  {
    std::string t;
    t.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
      const std::size_t n = CharLength(s, i);
      const bool space = (n == 1 && s[i] == ' ') || (n == 2 && s[i] == '\x81' && s[i + 1] == '\x40');
      if (!space) t.append(s, i, n);
      i += n;
    }
    s.swap(t);
  }
  // 4: the separators in table order; the message queue is serviced after each.
  s = ReplaceSingleCharacters(s, sets.japaneseBytes, sets.japaneseKinds, &sets.japaneseDouble);
  for (std::size_t k = 0; k < sets.firstWord; ++k) platform::PumpMessages();
  for (std::size_t k = sets.firstWord; k < sets.table.size(); ++k) {
    s = ReplaceAtCharacterStarts(s, sets.table[k]);
    platform::PumpMessages();
  }
  return TrimmedWithBlank(std::move(s));
}

std::vector<std::string> CandidateLines(std::string_view candidates) { return SplitLines(candidates); }

std::vector<std::string_view> CandidateViews(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(text.size() / 8 + 4);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // The next CR and LF, each found with memchr and looked for again only
  // once passed.
  auto next = [end](const char* from, char c) {
    const void* p = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
    return p ? static_cast<const char*>(p) : end;
  };
  const char* start = begin;
  const char* cr = next(begin, '\r');
  const char* lf = next(begin, '\n');
  while (start < end) {
    if (cr < start) cr = next(start, '\r');
    if (lf < start) lf = next(start, '\n');
    const char* brk = std::min(cr, lf);
    if (brk == end) break;
    lines.emplace_back(start, static_cast<std::size_t>(brk - start));
    start = brk + ((*brk == '\r' && brk + 1 < end && brk[1] == '\n') ? 2 : 1);
  }
  if (start < end) lines.emplace_back(start, static_cast<std::size_t>(end - start));
  return lines;
}

}  // namespace sparrel
