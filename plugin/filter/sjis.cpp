#include "plugin/filter/sjis.hpp"

#include <array>
#include <cstdint>

#include "plugin/core/text.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

std::size_t FindCharMb(std::string_view text, char ch, std::size_t from) {
  for (std::size_t i = from; i < text.size(); i += CharLength(text, i)) {
    if (text[i] == ch && CharLength(text, i) == 1) return i;
  }
  return std::string_view::npos;
}

bool ContainsTextMb(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  for (std::size_t i = 0; i + needle.size() <= text.size(); i += CharLength(text, i)) {
    if (text.compare(i, needle.size(), needle) == 0) return true;
  }
  return false;
}

namespace {

// JIS X 0208 row and cell (each 0x21-0x7E) of a double-byte CP932 character.
struct JisCode {
  int row, cell;
};

JisCode ToJis(unsigned char lead, unsigned char trail) {
  int c1 = lead >= 0xE0 ? lead - 0x40 : lead;
  int c2 = trail;
  c1 = (c1 - 0x81) * 2 + 0x21;
  if (c2 >= 0x9F) {
    ++c1;
    c2 -= 0x7E;
  } else {
    if (c2 >= 0x80) --c2;
    c2 -= 0x1F;
  }
  return {c1, c2};
}

// Half-width katakana for the kana cells 0x21-0x76 of rows 0x24 (hiragana)
// and 0x25 (katakana): the JIS X 0201 byte and the mark that follows it
// (0 none, 1 voiced, 2 semi-voiced). Byte 0 marks a kana without a half-width
// form of its own (small wa, wi, we, small ka, small ke), which stays as it is.
struct HalfKana {
  unsigned char byte;
  unsigned char mark;
};

constexpr std::array<HalfKana, 0x56> kHalfKana{{
    {0xA7, 0}, {0xB1, 0}, {0xA8, 0}, {0xB2, 0}, {0xA9, 0}, {0xB3, 0}, {0xAA, 0}, {0xB4, 0},  // 21-28 ァアィイゥウェエ
    {0xAB, 0}, {0xB5, 0},                                                                    // 29-2A ォオ
    {0xB6, 0}, {0xB6, 1}, {0xB7, 0}, {0xB7, 1}, {0xB8, 0}, {0xB8, 1}, {0xB9, 0}, {0xB9, 1},  // 2B-32 カガキギクグケゲ
    {0xBA, 0}, {0xBA, 1}, {0xBB, 0}, {0xBB, 1}, {0xBC, 0}, {0xBC, 1}, {0xBD, 0}, {0xBD, 1},  // 33-3A コゴサザシジスズ
    {0xBE, 0}, {0xBE, 1}, {0xBF, 0}, {0xBF, 1}, {0xC0, 0}, {0xC0, 1}, {0xC1, 0}, {0xC1, 1},  // 3B-42 セゼソゾタダチヂ
    {0xAF, 0}, {0xC2, 0}, {0xC2, 1}, {0xC3, 0}, {0xC3, 1}, {0xC4, 0}, {0xC4, 1},             // 43-49 ッツヅテデトド
    {0xC5, 0}, {0xC6, 0}, {0xC7, 0}, {0xC8, 0}, {0xC9, 0},                                   // 4A-4E ナニヌネノ
    {0xCA, 0}, {0xCA, 1}, {0xCA, 2}, {0xCB, 0}, {0xCB, 1}, {0xCB, 2}, {0xCC, 0}, {0xCC, 1},  // 4F-56 ハバパヒビピフブ
    {0xCC, 2}, {0xCD, 0}, {0xCD, 1}, {0xCD, 2}, {0xCE, 0}, {0xCE, 1}, {0xCE, 2},             // 57-5D プヘベペホボポ
    {0xCF, 0}, {0xD0, 0}, {0xD1, 0}, {0xD2, 0}, {0xD3, 0},                                   // 5E-62 マミムメモ
    {0xAC, 0}, {0xD4, 0}, {0xAD, 0}, {0xD5, 0}, {0xAE, 0}, {0xD6, 0},                        // 63-68 ャヤュユョヨ
    {0xD7, 0}, {0xD8, 0}, {0xD9, 0}, {0xDA, 0}, {0xDB, 0},                                   // 69-6D ラリルレロ
    {0, 0},    {0xDC, 0}, {0, 0},    {0, 0},    {0xA6, 0}, {0xDD, 0},                        // 6E-73 ヮワヰヱヲン
    {0xB3, 1}, {0, 0},    {0, 0},                                                            // 74-76 ヴヵヶ
}};

// The full-width symbol at `pos` of the symbol table, or npos.
std::size_t SymbolIndex(char lead, char trail) {
  const std::string_view from = msg::kWlHalfWidthFrom;
  for (std::size_t i = 0, n = 0; i + 1 < from.size(); i += 2, ++n) {
    if (from[i] == lead && from[i + 1] == trail) return n;
  }
  return std::string_view::npos;
}

// The n-th character of the half-width table (1 or 2 bytes).
std::string_view SymbolReplacement(std::size_t n) {
  const std::string_view to = msg::kWlHalfWidthTo;
  std::size_t i = 0;
  for (; i < to.size() && n > 0; --n) i += CharLength(to, i);
  return to.substr(i, CharLength(to, i));
}

void AppendHalfWidth(std::string& out, std::string_view ch) {
  const auto lead = static_cast<unsigned char>(ch[0]);
  const auto trail = static_cast<unsigned char>(ch[1]);
  if (const auto n = SymbolIndex(ch[0], ch[1]); n != std::string_view::npos) {
    out += SymbolReplacement(n);
    return;
  }
  const JisCode jis = ToJis(lead, trail);
  if ((jis.row == 0x24 || jis.row == 0x25) && jis.cell >= 0x21 && jis.cell <= 0x76) {
    const HalfKana k = kHalfKana[static_cast<std::size_t>(jis.cell - 0x21)];
    if (k.byte != 0 && !(jis.row == 0x24 && jis.cell > 0x73)) {
      out += static_cast<char>(k.byte);
      if (k.mark == 1) out += msg::kWlVoicedMark;
      if (k.mark == 2) out += msg::kWlSemiVoicedMark;
      return;
    }
  }
  const bool alnum = (jis.cell >= '0' && jis.cell <= '9') || (jis.cell >= 'A' && jis.cell <= 'Z') ||
                     (jis.cell >= 'a' && jis.cell <= 'z');
  if (jis.row == 0x23 && alnum) {
    out += static_cast<char>(jis.cell);
    return;
  }
  out += ch;
}

}  // namespace

std::string ToHalfWidth(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLength(text, i);
    if (len == 2) {
      AppendHalfWidth(out, text.substr(i, 2));
    } else {
      out += text[i];
    }
    i += len;
  }
  return out;
}

}  // namespace sparrel
