/*
 * Picks the charset to decode a web reply with. A label from the Content-Type value comes first,
 * else one from the first meta tag in the first 4096 bytes that carries a label, and either is
 * mapped to an iconv name. When neither maps to a known name, the bytes themselves decide.
 * CharsetLabel reads labels from both sources.
 */
#include "platform/html_charset.hpp"

#include <cctype>
#include <string_view>

#include "platform/ascii_words.hpp"

namespace platform {
namespace {

// The iconv name of a charset label, "" for one we do not know.
std::string IconvName(const std::string& label) {
  const std::string l = Lower(label);
  if (IsOneOf(l, {"utf-8", "utf8", "us-ascii", "ascii"})) return "UTF-8";
  if (IsOneOf(l, {"shift_jis", "shift-jis", "sjis", "x-sjis", "windows-31j", "cp932", "ms932", "ms_kanji",
                  "csshiftjis"})) {
    return "CP932";
  }
  if (IsOneOf(l, {"euc-jp", "x-euc-jp", "eucjp", "cseucpkdfmtjapanese"})) return "EUC-JP";
  if (IsOneOf(l, {"iso-2022-jp", "csiso2022jp"})) return "ISO-2022-JP";
  if (IsOneOf(l, {"iso-8859-1", "latin1", "l1", "windows-1252", "cp1252"})) return "WINDOWS-1252";
  return {};
}

// The label after "charset" in `text` (a Content-Type value, a meta tag), or "".
std::string CharsetLabel(const std::string& text) {
  const std::string lower = Lower(text);
  auto at = lower.find("charset");
  if (at == std::string::npos) return {};
  // Skips the seven letters of "charset", then any blanks, '=' and quotes: in `text/html;
  // charset="Shift_JIS"` the label read is shift_jis.
  at += 7;
  while (at < lower.size() && (lower[at] == ' ' || lower[at] == '=' || lower[at] == '"' || lower[at] == '\'')) ++at;
  auto end = at;
  while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '-' ||
                                lower[end] == '_' || lower[end] == '.' || lower[end] == ':')) {
    ++end;
  }
  return lower.substr(at, end - at);
}

// The charset a meta tag near the start of the document names.
std::string MetaCharset(const std::string& bytes) {
  constexpr std::size_t kPrescan = 4096;
  const std::string head = Lower(std::string_view(bytes).substr(0, kPrescan));
  for (auto at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
    const auto end = head.find('>', at);
    // A meta tag without '>' is read to the end of the head. The first tag with any label wins,
    // even one IconvName does not know.
    const std::string label = CharsetLabel(head.substr(at, end == std::string::npos ? end : end - at));
    if (!label.empty()) return label;
  }
  return {};
}

bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The sequence length comes from the lead byte alone: 0xE3 >> 4 is 14, so three bytes. A stray
    // continuation byte such as 0x80 gives 0 and fails the check.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

std::string DetectCharset(const std::string& bytes, const std::string& contentType) {
  // An unknown or missing label yields "" from IconvName, so the next source is tried.
  for (const std::string& label : {CharsetLabel(contentType), MetaCharset(bytes)}) {
    if (const std::string name = IconvName(label); !name.empty()) return name;
  }
  if (bytes.find("\x1b$B") != std::string::npos || bytes.find("\x1b$@") != std::string::npos) return "ISO-2022-JP";
  return ValidUtf8(bytes) ? "UTF-8" : "CP932";
}

}  // namespace platform
