/*
 * Text helpers over byte strings in which a double-byte character is stepped over as a unit by
 * CharLength, so case mapping and truncation never change or split one. It also holds a one-pass
 * ReplaceAll, line splitting and joining, marker-based extraction, Base64 in both directions and
 * strict number conversion. The conversions raise ConversionError, which the settings reader wraps
 * with the key's location, and FloatToText writes floats in a form ToFloat reads back.
 */
#include "plugin/core/text.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sparrel {

std::string_view LeadingBytes(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size() && end + CharLength(text, end) <= maxBytes) end += CharLength(text, end);
  return text.substr(0, end);
}

namespace {
// Every control character counts as blank along with the space, since all bytes up to 0x20
// qualify.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

template <typename F>
std::string MapAscii(std::string_view s, F f) {
  std::string r(s);
  // Stepping by CharLength skips the second byte of a double-byte character, which can fall in the
  // ASCII letter range and would otherwise be changed.
  for (std::size_t i = 0; i < r.size(); i += CharLength(r, i))
    if (CharLength(r, i) == 1) r[i] = f(r[i]);
  return r;
}
}  // namespace

std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string ToUpperAscii(std::string_view s) { return MapAscii(s, Upper); }
std::string ToLowerAscii(std::string_view s) { return MapAscii(s, Lower); }

bool ContainsText(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
  return ToLowerAscii(haystack).find(ToLowerAscii(needle)) != std::string::npos;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The size check lets strings of different lengths fail before both are copied and lowered.
  return a.size() == b.size() && ToLowerAscii(a) == ToLowerAscii(b);
}

// substr clamps to the string's length, so a prefix longer than s compares unequal instead of
// throwing.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Builds the result in one pass: replacing in place moves the whole rest of
// the text at every match, which made a long team message take seconds.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position and never advance, so the text is returned
  // unchanged.
  if (from.empty()) return s;
  std::size_t pos = s.find(from);
  if (pos == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  std::size_t done = 0;
  // Each search starts after the last match, never inside the text just inserted, so a `to` that
  // contains `from` cannot cause a loop.
  for (; pos != std::string::npos; pos = s.find(from, done)) {
    out.append(s, done, pos - done);
    out.append(to);
    done = pos + from.size();
  }
  out.append(s, done, std::string::npos);
  return out;
}

bool IsWebAddress(std::string_view address) {
  const std::string lower = ToLowerAscii(address.substr(0, 8));
  return StartsWith(lower, "http://") || StartsWith(lower, "https://");
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF is consumed as one line end, so "a\r\n\r\nb" gives "a", "" and "b" rather than two
    // empty lines.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text left after the last line end becomes a final line; text ending in a line end adds nothing
  // more.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::string TextBetween(std::string_view text, std::string_view open, std::string_view close) {
  const auto b = text.find(open);
  if (b == std::string_view::npos) return {};
  const auto start = b + open.size();
  const auto e = text.find(close, start);
  if (e == std::string_view::npos) return {};
  return std::string(text.substr(start, e - start));
}

std::string TextAfterFirst(std::string_view text, std::string_view marker) {
  const auto b = text.find(marker);
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(b + marker.size()));
}

std::string ValueAfterKey(std::string_view text, std::string_view key) {
  const auto b = text.find(key);
  if (b == std::string_view::npos) return {};
  // Clamped so that a key at the very end of the text gives an empty value instead of an
  // out-of-range start.
  const auto start = std::min(text.size(), b + key.size() + 1);
  auto e = text.find_first_of("\r\n", start);
  if (e == std::string_view::npos) e = text.size();
  return Trim(text.substr(start, e - start));
}

std::string ExpandEscapedNewlines(std::string_view text) { return ReplaceAll(std::string(text), "\\n", "\r\n"); }

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The value of a character in the Base64 alphabet, or -1 for any other character, which the
// decoder skips.
int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Four output characters for every started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 =
  // 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16 |
                            (i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0) |
                            (i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    // In a final group of one or two bytes, the missing positions are written as '=' padding.
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const int v = Sextet(c);
    if (v < 0) continue;
    // Earlier bits shift out of the 32-bit accumulator; only the low `bits` + 8 bits are read, so
    // that loss does no harm.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // One byte is emitted each time eight bits are available: four characters (24 bits) give three
    // bytes, three characters (18 bits) give two, and the leftover bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::optional<long long> TryInteger(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  const char* b = t.data();
  const char* e = t.data() + t.size();
  // from_chars does not accept a leading plus sign, so it is stepped over here.
  if (*b == '+') ++b;
  long long v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  // Text left after the digits, such as "12a", fails the whole conversion rather than giving 12.
  if (ec != std::errc() || p != e) return std::nullopt;
  return v;
}

long long ToInteger(std::string_view text) {
  if (auto v = TryInteger(text)) return *v;
  throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

std::int32_t ToInt32(std::string_view text) {
  const auto v = TryInteger(text);
  // Range-checked in 64 bits first, so "3000000000" raises ConversionError instead of wrapping to
  // a negative value.
  if (v && *v >= INT32_MIN && *v <= INT32_MAX) return static_cast<std::int32_t>(*v);
  throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

double ToFloat(std::string_view text) {
  const std::string t = Trim(text);
  if (!t.empty()) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    // All of the trimmed text must be consumed; ERANGE from strtod and a non-finite result such as
    // "inf" or "nan" also raise ConversionError.
    if (end == t.c_str() + t.size() && errno == 0 && std::isfinite(v)) return v;
  }
  throw ConversionError("'" + std::string(text) + "' is not a valid floating point value");
}

std::string FloatToText(double value) {
  char buf[64];
  if (!std::isfinite(value)) {
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
  }
  // The fewest significant digits that read back to the same value.
  int digits = 1;
  for (; digits < 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    // The loop stops at the first precision that reads back exactly; 0.9 stops at one digit, since
    // "9e-01" reads back as 0.9.
    if (std::strtod(buf, nullptr) == value) break;
  }
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
  // The exponent is taken from the %e text, so it matches the rounding of the digits chosen.
  const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
  // Plain decimal notation, as the system writes floats, from 1E-5 up to 15
  // digits before the point: a whole number such as a time stamp in
  // milliseconds is written in digits even when it ends in zeros.
  if (exponent < -5 || exponent >= 15) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    return buf;
  }
  // Decimals are the significant digits left after the point: 0.9 (1 digit, exponent -1) gets 1
  // decimal, "0.9"; 1700000000000 (2 digits, exponent 12) gets max(0, -11) = 0 decimals,
  // "1700000000000".
  std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - exponent), value);
  return buf;
}

}  // namespace sparrel
