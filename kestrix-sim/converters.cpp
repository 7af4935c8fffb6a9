/*
 * Converts Japanese mail text between CP932 and the charsets that headers and bodies name, and
 * decodes and encodes Base64, quoted-printable and MIME encoded words. ISO-2022-JP and EUC-JP are
 * converted here by arithmetic on JIS row/cell pairs through JisToSjis and SjisToJis; other
 * charsets go through platform::ConvertText. DecodeMimeHeader ties the parts together: each
 * encoded word is Base64- or Q-decoded, then turned into CP932 by CharsetToCp932. A character with
 * no form in the target becomes '?' or a full-width placeholder, never an error.
 */
#include "kestrix-sim/text.hpp"
#include "kestrix-sim/converters.hpp"

#include <array>
#include <cctype>

#include "platform/text_codec.hpp"

namespace kestrix {
namespace {

constexpr char kEsc = '\x1b';

unsigned char U(char c) { return static_cast<unsigned char>(c); }

// These are the lead bytes of a CP932 double-byte pair; the gap 0xA0..0xDF between the two ranges
// holds the single-byte half-width kana tested by IsHalfWidthKana.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }
bool IsHalfWidthKana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

// JIS X 0208 row/cell (0x21..0x7E each) to Shift-JIS: two rows share one
// lead byte; odd rows take the lower trail range (0x40..0x9E, skipping
// 0x7F), even rows the upper one (0x9F..0xFC).
void JisToSjis(unsigned char j1, unsigned char j2, std::string& out) {
  // Example: row 0x21 (odd) with cell 0x21 gives lead 0x81 and trail 0x21+0x1F = 0x40. Row 0x22
  // (even) with the same cell shares lead 0x81 and takes trail 0x21+0x7E = 0x9F.
  unsigned s1 = ((j1 - 0x21u) >> 1) + 0x81u;
  // Leads past 0x9F jump by 0x40 over the half-width kana range; row 0x5F gives 0xA0, which
  // becomes 0xE0.
  if (s1 > 0x9F) s1 += 0x40;
  unsigned s2;
  if (j1 & 1) {
    s2 = j2 + 0x1Fu;
    // Cell 0x60 would land on 0x7F, which is not a trail byte, so it and every later odd-row cell
    // move up by one.
    if (s2 >= 0x7F) ++s2;
  } else {
    s2 = j2 + 0x7Eu;
  }
  out += static_cast<char>(s1);
  out += static_cast<char>(s2);
}

// The inverse of JisToSjis; false for lead bytes beyond JIS row 94 (user
// defined and IBM extension areas, 0xF0..0xFC), which have no JIS form.
bool SjisToJis(unsigned char s1, unsigned char s2, unsigned char& j1, unsigned char& j2) {
  if (s1 >= 0xF0 || !IsLeadByte(s1) || !IsTrailByte(s2)) return false;
  // Folds the upper lead range back onto the lower one; 0xE0 becomes 0xA0 and so row 0x5F.
  if (s1 >= 0xE0) s1 -= 0x40;
  j1 = static_cast<unsigned char>((s1 - 0x81) * 2 + 0x21);
  if (s2 >= 0x9F) {
    ++j1;
    j2 = static_cast<unsigned char>(s2 - 0x7E);
  } else {
    j2 = static_cast<unsigned char>(s2 - 0x1F);
    // Undoes the skip over 0x7F: trail 0x80 first gives 0x61, then 0x60.
    if (s2 >= 0x80) --j2;
  }
  return true;
}

std::string Trim(const std::string& s) {
  // Quotes are stripped along with blanks, so a charset parameter written as a quoted string still
  // matches.
  const auto b = s.find_first_not_of(" \t\r\n\"");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n\"");
  return s.substr(b, e - b + 1);
}

enum class CharsetKind { Cp932, Iso2022Jp, EucJp, Other };

CharsetKind Classify(const std::string& charset) {
  const std::string c = Lower(Trim(charset));
  // An empty charset counts as CP932, so unlabelled text passes through unchanged.
  if (c.empty() || c == "us-ascii" || c == "ascii" || c == "shift_jis" || c == "shift-jis" || c == "sjis" ||
      c == "x-sjis" || c == "cp932" || c == "windows-31j" || c == "ms932" || c == "ms_kanji" || c == "csshiftjis")
    return CharsetKind::Cp932;
  // This is a prefix test, so any name that starts with iso-2022-jp is handled here too.
  if (c.rfind("iso-2022-jp", 0) == 0 || c == "csiso2022jp") return CharsetKind::Iso2022Jp;
  if (c == "euc-jp" || c == "x-euc-jp" || c == "eucjp" || c == "cseucpkdfmtjapanese") return CharsetKind::EucJp;
  return CharsetKind::Other;
}

// Charsets whose bytes 0x00..0x7F are ASCII, as in CP932.
bool SharesAscii(const std::string& charset) {
  const std::string c = Lower(charset);
  return c == "utf-8" || c == "utf8" || c.rfind("iso-8859-", 0) == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool HasEightBit(const std::string& text) {
  for (char c : text)
    if (U(c) >= 0x80) return true;
  return false;
}

std::size_t Cp932SafeLength(const std::string& text, std::size_t limit) {
  std::size_t i = 0;
  while (i < text.size()) {
    // A lead byte at the very end has no partner and counts as one byte.
    const std::size_t step = IsLeadByte(U(text[i])) && i + 1 < text.size() ? 2 : 1;
    // Stops before a pair that would cross the limit. With "A", a lead and a trail, and a limit of
    // 2, the result is 1, so the pair is never split.
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

std::string Iso2022JpToCp932(const std::string& text) {
  enum class Mode { Ascii, Jis0208, Kana, Unsupported } mode = Mode::Ascii;
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = U(text[i]);
    if (c == U(kEsc)) {
      // Designations: ESC ( B/J/H, ESC ( I, ESC $ @/B, ESC $ ( B/D/O/Q, ESC & @.
      const std::string rest = text.substr(i + 1, 3);
      auto starts = [&](const char* s) { return rest.rfind(s, 0) == 0; };
      if (starts("(B") || starts("(J") || starts("(H")) { mode = Mode::Ascii; i += 3; continue; }
      if (starts("(I")) { mode = Mode::Kana; i += 3; continue; }
      if (starts("$@") || starts("$B")) { mode = Mode::Jis0208; i += 3; continue; }
      if (starts("$(B") || starts("$(O") || starts("$(Q")) { mode = Mode::Jis0208; i += 4; continue; }
      if (starts("$(D")) { mode = Mode::Unsupported; i += 4; continue; }
      if (starts("&@")) { i += 3; continue; }  // JIS X 0208-1990 announcer; ESC $ B follows
      // An unrecognised escape is copied as it stands, and the bytes after it are read in the
      // current mode.
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c == 0x0E) { mode = Mode::Kana; ++i; continue; }   // SO
    if (c == 0x0F) { mode = Mode::Ascii; ++i; continue; }  // SI
    // Space and control bytes below 0x21 pass through in every mode, and so does every byte in
    // ASCII mode.
    if (c >= 0x80 || c < 0x21 || mode == Mode::Ascii) {
      // Raw eight-bit bytes pass (mislabelled Shift-JIS stays readable); a
      // line end ends a double-byte run that a broken sender left open.
      if (c == '\r' || c == '\n') mode = mode == Mode::Kana ? Mode::Kana : Mode::Ascii;
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (mode == Mode::Kana) {
      // Kana bytes 0x21..0x5F map to 0xA1..0xDF, the CP932 half-width kana; higher bytes have no
      // kana and become '?'.
      out += c <= 0x5F ? static_cast<char>(c + 0x80) : '?';
      ++i;
      continue;
    }
    // A double-byte character; a truncated or broken pair becomes '?'.
    const unsigned char c2 = i + 1 < n ? U(text[i + 1]) : 0;
    if (c == 0x7F || c2 < 0x21 || c2 > 0x7E) {
      out += '?';
      // Only one byte is consumed, so the second byte is read again on its own.
      ++i;
      continue;
    }
    // A pair read in the unsupported mode gets the placeholder but still consumes both bytes.
    if (mode == Mode::Jis0208 && c <= 0x7E)
      JisToSjis(c, c2, out);
    else
      out += "\x81\x48";  // full-width '?' for characters of JIS X 0212
    i += 2;
  }
  return out;
}

std::string Cp932ToIso2022Jp(const std::string& text) {
  enum class Mode { Ascii, Jis0208, Kana } mode = Mode::Ascii;
  auto shift = [&](Mode to, std::string& out) {
    // An escape is written only when the mode changes, so a run of one kind shares a single
    // designation.
    if (mode == to) return;
    out += to == Mode::Ascii ? "\x1b(B" : to == Mode::Jis0208 ? "\x1b$B" : "\x1b(I";
    mode = to;
  };
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = U(text[i]);
    unsigned char j1 = 0, j2 = 0;
    if (c < 0x80) {
      shift(Mode::Ascii, out);
      out += static_cast<char>(c);
    } else if (IsHalfWidthKana(c)) {
      shift(Mode::Kana, out);
      out += static_cast<char>(c - 0x80);
    } else if (i + 1 < text.size() && SjisToJis(c, U(text[i + 1]), j1, j2)) {
      shift(Mode::Jis0208, out);
      out += static_cast<char>(j1);
      out += static_cast<char>(j2);
      ++i;
    } else {
      // A byte with no JIS form is written as '?' in ASCII mode.
      shift(Mode::Ascii, out);
      out += '?';
      // A well-formed pair without a JIS form, such as one with a lead of 0xF0 or above, is
      // consumed whole and yields one '?' rather than two.
      if (IsLeadByte(c) && i + 1 < text.size() && IsTrailByte(U(text[i + 1]))) ++i;
    }
  }
  // The output always ends in ASCII mode, so whatever follows this converted piece is read
  // correctly.
  shift(Mode::Ascii, out);
  return out;
}

std::string EucJpToCp932(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = U(text[i]);
    // Reading past the end gives 0, which fails every multi-byte test, so a cut-off lead byte
    // becomes '?'.
    const unsigned char c2 = i + 1 < n ? U(text[i + 1]) : 0;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == 0x8E && IsHalfWidthKana(c2)) {
      out += static_cast<char>(c2);
      ++i;
    } else if (c == 0x8F && c2 >= 0xA1 && i + 2 < n && U(text[i + 2]) >= 0xA1) {
      out += "\x81\x48";  // JIS X 0212 has no Shift-JIS form
      i += 2;
    } else if (c >= 0xA1 && c <= 0xFE && c2 >= 0xA1 && c2 <= 0xFE) {
      // EUC-JP stores each JIS byte with its high bit set; removing 0x80 gives the row and cell
      // that JisToSjis expects.
      JisToSjis(static_cast<unsigned char>(c - 0x80), static_cast<unsigned char>(c2 - 0x80), out);
      ++i;
    } else {
      out += '?';
    }
  }
  return out;
}

std::string Cp932ToEucJp(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = U(text[i]);
    unsigned char j1 = 0, j2 = 0;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (IsHalfWidthKana(c)) {
      // A half-width kana keeps its byte behind the 0x8E prefix.
      out += '\x8E';
      out += static_cast<char>(c);
    } else if (i + 1 < text.size() && SjisToJis(c, U(text[i + 1]), j1, j2)) {
      out += static_cast<char>(j1 + 0x80);
      out += static_cast<char>(j2 + 0x80);
      ++i;
    } else {
      out += '?';
      if (IsLeadByte(c) && i + 1 < text.size() && IsTrailByte(U(text[i + 1]))) ++i;
    }
  }
  return out;
}

std::string CharsetToCp932(const std::string& text, const std::string& charset) {
  switch (Classify(charset)) {
    case CharsetKind::Cp932: return text;
    case CharsetKind::Iso2022Jp: return Iso2022JpToCp932(text);
    case CharsetKind::EucJp: return EucJpToCp932(text);
    case CharsetKind::Other: break;
  }
  // Most mail text is plain ASCII, which these charsets share with CP932.
  const std::string name = Trim(charset);
  // Such text is returned as it is, without calling the converter.
  if (SharesAscii(name) && !HasEightBit(text)) return text;
  // //TRANSLIT makes a character without a CP932 form one '?' instead of a
  // conversion error per byte.
  return platform::ConvertText(text, name.c_str(), "CP932//TRANSLIT");
}

std::string Cp932ToCharset(const std::string& text, const std::string& charset) {
  switch (Classify(charset)) {
    case CharsetKind::Cp932: return text;
    case CharsetKind::Iso2022Jp: return Cp932ToIso2022Jp(text);
    case CharsetKind::EucJp: return Cp932ToEucJp(text);
    case CharsetKind::Other: break;
  }
  return platform::ConvertText(text, "CP932", (Trim(charset) + "//TRANSLIT").c_str());
}

std::string Base64Decode(const std::string& text) {
  // The decoding table is built once, on first use; every byte outside the alphabet maps to -1.
  static const auto table = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[U(alphabet[i])] = static_cast<signed char>(i);
    return t;
  }();
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned bits = 0;
  int count = 0;
  // A group cut short (by padding or the end of the text) keeps its whole bytes.
  auto flushPartial = [&] {
    if (count == 2) out += static_cast<char>((bits >> 4) & 0xFF);
    if (count == 3) {
      out += static_cast<char>((bits >> 10) & 0xFF);
      out += static_cast<char>((bits >> 2) & 0xFF);
    }
    bits = 0;
    count = 0;
  };
  for (char ch : text) {
    if (ch == '=') {  // padding ends the group; a following group starts afresh
      flushPartial();
      continue;
    }
    const int v = table[U(ch)];
    // Bytes outside the alphabet, such as line breaks, are skipped without ending the group.
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  flushPartial();
  return out;
}

std::string Base64Encode(const std::string& data, std::size_t lineLength) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t column = 0;
  auto put = [&](char c) {
    // The break is written before the next character, so the output never ends in a line break; a
    // length of 0 means no breaks at all.
    if (lineLength && column == lineLength) {
      out += "\r\n";
      column = 0;
    }
    out += c;
    ++column;
  };
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const unsigned b0 = U(data[i]);
    const unsigned b1 = i + 1 < data.size() ? U(data[i + 1]) : 0;
    const unsigned b2 = i + 2 < data.size() ? U(data[i + 2]) : 0;
    const unsigned v = (b0 << 16) | (b1 << 8) | b2;
    put(alphabet[(v >> 18) & 63]);
    put(alphabet[(v >> 12) & 63]);
    // Example: one trailing byte gives two characters and "=="; two trailing bytes give three
    // characters and "=".
    put(i + 1 < data.size() ? alphabet[(v >> 6) & 63] : '=');
    put(i + 2 < data.size() ? alphabet[v & 63] : '=');
  }
  return out;
}

std::string QuotedPrintableDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c != '=') {
      out += c;
      continue;
    }
    // Soft line break: '=' and blanks up to the line end.
    std::size_t j = i + 1;
    while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
    // A CR followed by some other character is not a line end, so the '=' goes on to the hex test.
    if (j >= n || text[j] == '\n' || (text[j] == '\r' && (j + 1 >= n || text[j + 1] == '\n'))) {
      if (j < n && text[j] == '\r') ++j;
      i = j;  // the loop's ++i steps over the LF
      continue;
    }
    const int hi = i + 1 < n ? HexValue(text[i + 1]) : -1;
    const int lo = i + 2 < n ? HexValue(text[i + 2]) : -1;
    // An '=' that is not followed by two hex digits, in either case, is kept as a literal '='.
    if (hi >= 0 && lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string QuotedPrintableEncode(const std::string& data) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  std::size_t column = 0;
  auto emit = [&](const std::string& piece) {
    // Example: at column 74 an encoded "=3D" would reach 77, so a soft break is written first.
    // This keeps each line at most 75 characters before the break's '='.
    if (column + piece.size() > 75) {
      out += "=\r\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  };
  for (std::size_t i = 0; i < data.size(); ++i) {
    const unsigned char c = U(data[i]);
    // A CR before an LF is dropped and the LF writes CRLF, so either line end comes out as CRLF; a
    // lone CR is encoded.
    if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
    if (c == '\n') {
      out += "\r\n";
      column = 0;
      continue;
    }
    // Blanks at a line end are encoded, since literal trailing blanks may be stripped in transit
    // and lost.
    const bool atLineEnd = i + 1 >= data.size() || data[i + 1] == '\n' || data[i + 1] == '\r';
    const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd);
    if (literal)
      emit(std::string(1, static_cast<char>(c)));
    else
      emit(std::string{'=', hex[c >> 4], hex[c & 15]});
  }
  return out;
}

std::string DecodeMimeHeader(const std::string& text, std::string* charset) {
  if (charset) charset->clear();
  std::string out;
  std::string pendingGap;  // blanks after an encoded word, dropped if another follows
  bool afterWord = false;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // "=?" charset "?" B|Q "?" text "?="
    if (text.compare(i, 2, "=?") == 0) {
      const std::size_t q1 = text.find('?', i + 2);
      // The encoding letter must sit between the charset's closing '?' and the next '?'; anything
      // else is not an encoded word.
      const bool okQ1 = q1 != std::string::npos && q1 + 2 < n && text[q1 + 2] == '?';
      const std::size_t end = okQ1 ? text.find("?=", q1 + 3) : std::string::npos;
      const char enc = okQ1 ? static_cast<char>(std::toupper(U(text[q1 + 1]))) : 0;
      std::string cs = okQ1 ? text.substr(i + 2, q1 - i - 2) : "";
      // A malformed encoded word, or one with an unknown encoding, falls through and is copied
      // character by character, starting with '='.
      if (end != std::string::npos && (enc == 'B' || enc == 'Q') && !cs.empty() &&
          cs.find_first_of(" \t\r\n") == std::string::npos) {
        if (const auto star = cs.find('*'); star != std::string::npos) cs.resize(star);  // RFC 2231 language
        const std::string payload = text.substr(q1 + 3, end - q1 - 3);
        std::string bytes;
        if (enc == 'B') {
          bytes = Base64Decode(payload);
        } else {
          // In Q encoding '_' stands for a space, so it is replaced before quoted-printable
          // decoding.
          std::string underscores = payload;
          for (auto& c : underscores)
            if (c == '_') c = ' ';
          bytes = QuotedPrintableDecode(underscores);
        }
        // The caller receives the charset of the first encoded word only.
        if (charset && charset->empty()) *charset = cs;
        // Blanks between two encoded words are dropped, so two adjacent encoded words separated by
        // a space decode with nothing between them.
        if (!afterWord) out += pendingGap;
        pendingGap.clear();
        out += CharsetToCp932(bytes, cs);
        afterWord = true;
        i = end + 2;
        continue;
      }
    }
    const char c = text[i];
    if (afterWord && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      pendingGap += c;
    } else {
      if (afterWord) {
        // Blanks between an encoded word and plain text are kept.
        out += pendingGap;
        pendingGap.clear();
        afterWord = false;
      }
      if (!pendingGap.empty()) {
        out += pendingGap;
        pendingGap.clear();
      }
      out += c;
    }
    ++i;
  }
  // Blanks left after the last encoded word are kept.
  out += pendingGap;
  return out;
}

std::string EncodeMimeHeader(const std::string& text, const std::string& charset) {
  if (!HasEightBit(text)) return text;
  const std::string cs = Trim(charset).empty() ? "ISO-2022-JP" : Trim(charset);
  // The whole text becomes a single B-encoded word with no line breaks, so a long header is not
  // folded here.
  return "=?" + cs + "?B?" + Base64Encode(Cp932ToCharset(text, cs), 0) + "?=";
}

}  // namespace kestrix
