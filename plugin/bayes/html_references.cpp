#include "plugin/bayes/html_references.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace sparrel {
namespace {

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Code points the parser passes through a reference unchanged and without
// a second thought (no replacement, no white space, no control character).
bool PlainCodePoint(std::uint32_t cp) {
  return (cp >= 0x21 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFDCF) ||
         (cp >= 0xFDF0 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF && (cp & 0xFFFE) != 0xFFFE);
}

// The named references read here: the HTML 4 set, which mail uses. Any
// other name with its ';' goes to the full parser (its table is large). The
// Latin-1 names and a few others are also read without ';' (Legacy).
const std::unordered_map<std::string_view, std::uint32_t>& NamedReferences() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::string_view, std::uint32_t>{
        {"AMP", 38}, {"COPY", 169}, {"GT", 62}, {"LT", 60}, {"QUOT", 34}, {"REG", 174},
        {"quot", 34}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62}, {"OElig", 338}, {"oelig", 339},
        {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"fnof", 402}, {"circ", 710}, {"tilde", 732},
        {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206},
        {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218},
        {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225}, {"bull", 8226},
        {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243}, {"lsaquo", 8249},
        {"rsaquo", 8250}, {"euro", 8364}, {"trade", 8482}, {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594},
        {"darr", 8595}, {"harr", 8596}, {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830}};
    // U+00A0 to U+00FF in order.
    static constexpr std::string_view kLatin1[] = {
        "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo",
        "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
        "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",
        "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
        "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash",
        "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde",
        "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc",
        "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave",
        "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml"};
    for (std::uint32_t k = 0; k < std::size(kLatin1); ++k) t->emplace(kLatin1[k], 0xA0 + k);
    return t;
  }();
  return *table;
}

// The names read without their ';' too: the Latin-1 ones (U+00A0 to
// U+00FF) and the six of markup and their upper-case forms.
bool Legacy(std::string_view name, std::uint32_t cp) {
  return (cp >= 0xA0 && cp <= 0xFF) || name == "amp" || name == "lt" || name == "gt" || name == "quot" ||
         name == "AMP" || name == "COPY" || name == "GT" || name == "LT" || name == "QUOT" || name == "REG";
}

// A numeric reference to U+0080 to U+009F means the Windows-1252 character
// of that byte (as browsers read it); 0 where the byte has none.
std::uint32_t Windows1252(std::uint32_t cp) {
  static constexpr std::uint16_t kHigh[32] = {
      0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
      0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
      0x0178};
  return kHigh[cp - 0x80];
}

// The character reference at text[i] ('&') appended to `out`; answers the
// index after it.
std::size_t DecodeReference(std::string_view text, std::size_t i, std::string& out, bool inAttribute) {
  if (i + 1 >= text.size() || (text[i + 1] != '#' && !IsAsciiAlnum(text[i + 1]))) {
    out += '&';  // not a reference
    return i + 1;
  }
  if (text[i + 1] == '#') {
    std::size_t j = i + 2;
    const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
    if (hex) ++j;
    std::uint32_t cp = 0;
    const std::size_t digits = j;
    for (; j < text.size(); ++j) {
      const char c = LowerAscii(text[j]);
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (d < 0) break;
      cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      if (cp > 0x10FFFF) throw NotPlainMarkup{};
    }
    if (j == digits) throw NotPlainMarkup{};
    if (cp >= 0x80 && cp <= 0x9F) cp = Windows1252(cp);
    if (!PlainCodePoint(cp)) throw NotPlainMarkup{};
    AppendUtf8(out, cp);
    return j < text.size() && text[j] == ';' ? j + 1 : j;  // a missing ';' is forgiven
  }
  std::size_t j = i + 1;
  while (j < text.size() && IsAsciiAlnum(text[j])) ++j;
  const auto& names = NamedReferences();
  const std::string_view name = text.substr(i + 1, j - i - 1);
  if (j < text.size() && text[j] == ';') {
    const auto found = names.find(name);
    if (found == names.end()) throw NotPlainMarkup{};
    AppendUtf8(out, found->second);
    return j + 1;
  }
  // Without ';': the longest name read without it that starts the run.
  for (std::size_t len = std::min<std::size_t>(name.size(), 6); len >= 2; --len) {
    const auto found = names.find(name.substr(0, len));
    if (found == names.end() || !Legacy(found->first, found->second)) continue;
    const std::size_t after = i + 1 + len;
    // In an attribute a name followed by a letter, digit or '=' stays as written.
    if (inAttribute && after < text.size() && (IsAsciiAlnum(text[after]) || text[after] == '=')) break;
    AppendUtf8(out, found->second);
    return after;
  }
  out += '&';  // no reference: the '&' and the name stay as written
  return i + 1;
}

}  // namespace

std::string_view DecodeHtmlText(std::string_view raw, std::string& buffer, bool inAttribute) {
  if (raw.find_first_of("&\r") == std::string_view::npos) return raw;
  buffer.clear();
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] == '&') {
      i = DecodeReference(raw, i, buffer, inAttribute);
    } else if (raw[i] == '\r') {
      buffer += '\n';
      i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
    } else {
      buffer += raw[i++];
    }
  }
  return buffer;
}

bool PlainHtmlInput(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return false;
      ++i;
      continue;
    }
    std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (len == 0 || c > 0xF4 || i + len > n) return false;
    std::uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0xD800 && cp <= 0xDFFF) || !PlainCodePoint(cp)) return false;
    i += len;
  }
  return true;
}

}  // namespace sparrel
