/*
 * Stands in for the mail client's host API so the plug-in code can run offline. InstallConverters
 * fills the Api() table with allocation, temp-folder, charset and transfer-encoding callbacks
 * built on the C allocator and platform text conversion. Every string handed back to the plug-in
 * is a malloc'd copy with a closing NUL, so the KXA_Free entry (std::free) releases it. The temp
 * folder is kept in a function-local static that KXA_GetTempFolder reads, so InstallConverters
 * must run before the plug-in asks for that folder. The Base64, quoted-printable and MIME header
 * decoders are also exported for the tool's own use.
 */
#include "tools/sparrel-tool/offline_host.hpp"

#include <cstdlib>
#include <cstring>

#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "plugin/core/text.hpp"
#include "plugin/host/kestrix_api.hpp"

namespace sparrel::offline {
namespace {

std::string& TempFolder() {
  static std::string folder;
  return folder;
}

char* HostText(const std::string& s) {
  // One byte more than the text for the NUL; the caller releases the block through KXA_Free.
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

// A nonzero encode converts CP932 into the named charset, zero converts from it into CP932; a null
// text gives null, not an empty string.
char* ConvertFrom(const char* text, int encode, const char* charset) {
  if (!text) return nullptr;
  return HostText(encode ? platform::ConvertText(text, "CP932", charset) : platform::ConvertText(text, charset, "CP932"));
}

// -1 marks a character that is not a hex digit; upper and lower case are both accepted.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string EncodeQuotedPrintable(std::string_view text) {
  std::string out;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : text) {
    // Blanks, line ends and printable ASCII other than '=' pass through, so the line layout is
    // kept and no soft breaks are added; '=' becomes "=3D" and byte 0xE9 becomes "=E9".
    if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\r' || c == '\n') {
      out += static_cast<char>(c);
    } else {
      out += '=';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Returns 0 when written; -1 for a null name, an unreadable input or a failed write.
int FileConvert(const char* outFile, const char* inFile, int encode, bool base64) {
  if (!outFile || !inFile) return -1;
  const auto in = platform::ReadFile(inFile);
  if (!in) return -1;
  std::string out;
  if (base64)
    out = encode ? Base64Encode(*in) : DecodeBase64Lines(*in);
  else
    out = encode ? EncodeQuotedPrintable(*in) : DecodeQuotedPrintable(*in);
  // AppendFile appends, so any earlier output file is removed first to leave only this result.
  platform::RemoveFile(outFile);
  return platform::AppendFile(outFile, out) ? 0 : -1;  // a scratch file: no rename needed
}

}  // namespace

// Characters outside the Base64 alphabet, line ends included, are skipped, so wrapped lines decode
// as one stream.
std::string DecodeBase64Lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int have = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=') {
      // Padding: flush the partial quantum and start a new one.
      if (have == 2) out += static_cast<char>(acc >> 4 & 0xFF);
      // Three sextets hold 18 bits, two whole bytes: "TWE=" gives acc 79236, so acc >> 10 is 77
      // ('M') and the low byte of acc >> 2 is 97 ('a'). Two sextets hold 12 bits, one byte, taken
      // as acc >> 4.
      if (have == 3) {
        out += static_cast<char>(acc >> 10 & 0xFF);
        out += static_cast<char>(acc >> 2 & 0xFF);
      }
      // Each '=' ends the current quantum, so the second '=' of "==" finds nothing pending and
      // adds nothing.
      acc = 0;
      have = 0;
      continue;
    } else {
      continue;
    }
    acc = acc << 6 | static_cast<std::uint32_t>(v);
    // Four sextets are 24 bits, written out as three bytes, high byte first.
    if (++have == 4) {
      out += static_cast<char>(acc >> 16 & 0xFF);
      out += static_cast<char>(acc >> 8 & 0xFF);
      out += static_cast<char>(acc & 0xFF);
      acc = 0;
      have = 0;
    }
  }
  // Unpadded input ends the same way; a single leftover sextet is only 6 bits and yields no byte.
  if (have == 2) out += static_cast<char>(acc >> 4 & 0xFF);
  if (have == 3) {
    out += static_cast<char>(acc >> 10 & 0xFF);
    out += static_cast<char>(acc >> 2 & 0xFF);
  }
  return out;
}

std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '=') {
      out += c;
      continue;
    }
    // Soft line break: "=" before the line end (trailing blanks allowed).
    std::size_t j = i + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    // An '=' followed only by blanks at the very end is dropped together with those blanks.
    if (j >= text.size()) {
      i = j;
      continue;
    }
    // Soft break: the '=', any blanks and one line end (CR LF, a lone CR or a lone LF) are
    // removed, joining the lines.
    if (text[j] == '\r' || text[j] == '\n') {
      if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
      i = j;
      continue;
    }
    // "=3D" gives '=' and "=e9" gives byte 0xE9; both digits must be hex.
    if (i + 2 < text.size() + 0 && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      // With "=G1" the '=' is kept, and "G1" follows on later turns as plain text.
      out += c;  // a broken escape stays as written
    }
  }
  return out;
}

// Decodes encoded words "=?charset?B or Q?payload?=" into CP932 and keeps the text around them as
// it is.
std::string DecodeMimeHeaderText(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  bool lastWasWord = false;
  std::string pendingBlank;
  while (i < text.size()) {
    const auto b = text.find("=?", i);
    if (b == std::string_view::npos) break;
    const auto q1 = text.find('?', b + 2);
    const auto q2 = q1 == std::string_view::npos ? q1 : text.find('?', q1 + 1);
    const auto e = q2 == std::string_view::npos ? q2 : text.find("?=", q2 + 1);
    // The encoding must be a single letter between the two question marks; otherwise "=?" is
    // copied literally and the search resumes right after it.
    if (e == std::string_view::npos || q2 != q1 + 2) {
      out.append(text.substr(i, b + 2 - i));
      i = b + 2;
      lastWasWord = false;
      continue;
    }
    const std::string_view between = text.substr(i, b - i);
    const bool blankOnly = Trim(between).empty();
    // Between two encoded words "=?UTF-8?B?QQ==?= =?UTF-8?B?Qg==?=" the blank disappears, giving
    // "AB"; text before the first word, or text that is not only blanks, is kept.
    if (!(lastWasWord && blankOnly)) out.append(between);  // blanks between encoded words vanish
    std::string charset(text.substr(b + 2, q1 - b - 2));
    // A language suffix such as "utf-8*ja" is cut back to "utf-8" before conversion.
    if (const auto star = charset.find('*'); star != std::string::npos) charset.resize(star);
    const char kind = text[q1 + 1];
    const std::string_view payload = text.substr(q2 + 1, e - q2 - 1);
    std::string bytes;
    if (kind == 'B' || kind == 'b') {
      bytes = DecodeBase64Lines(payload);
    } else {
      // In Q encoding '_' stands for a blank; the rest is then decoded as quoted-printable.
      std::string qp(payload);
      for (auto& ch : qp)
        if (ch == '_') ch = ' ';
      bytes = DecodeQuotedPrintable(qp);
    }
    out += platform::ConvertText(bytes, charset.c_str(), "CP932");
    i = e + 2;
    lastWasWord = true;
  }
  // Copies whatever follows the last encoded word; the min keeps substr from starting past the
  // end.
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

void InstallConverters(const std::string& tempFolder) {
  TempFolder() = tempFolder;
  auto& api = Api();
  // A size of zero or less still allocates one byte, so a non-null block comes back.
  api.KXA_Alloc = [](int size) -> void* { return std::malloc(static_cast<std::size_t>(size > 0 ? size : 1)); };
  api.KXA_ReAlloc = [](void* block, int size) -> void* { return std::realloc(block, static_cast<std::size_t>(size)); };
  api.KXA_Free = [](void* block) { std::free(block); };
  api.KXA_GetTempFolder = []() -> char* { return HostText(TempFolder()); };
  api.KXA_ISO_2022_JP = [](const char* t, int e) { return ConvertFrom(t, e, "ISO-2022-JP"); };
  api.KXA_EUC_JP = [](const char* t, int e) { return ConvertFrom(t, e, "EUC-JP"); };
  api.KXA_UTF_8 = [](const char* t, int e) { return ConvertFrom(t, e, "UTF-8"); };
  api.KXA_UTF_7 = [](const char* t, int e) { return ConvertFrom(t, e, "UTF-7"); };
  api.KXA_ISO_8859_1 = [](const char* t, int e) { return ConvertFrom(t, e, "ISO-8859-1"); };
  api.KXA_B64Convert = [](const char* out, const char* in, int e) { return FileConvert(out, in, e, true); };
  api.KXA_QPConvert = [](const char* out, const char* in, int e) { return FileConvert(out, in, e, false); };
  api.KXA_B64Text = [](const char* t, int e) -> char* {
    if (!t) return nullptr;
    return HostText(e ? Base64Encode(t) : DecodeBase64Lines(t));
  };
  api.KXA_QPText = [](const char* t, int e) -> char* {
    if (!t) return nullptr;
    return HostText(e ? EncodeQuotedPrintable(t) : DecodeQuotedPrintable(t));
  };
  // With encode set the input is passed through unchanged; the result is cut to size - 1 bytes
  // plus NUL, the count written is returned, and charSet is never written.
  api.KXA_MIMEHeader = [](const char* in, char* charSet, char* out, int size, int encode) -> int {
    if (!in || !out || size <= 0) return 0;
    const std::string r = encode ? std::string(in) : DecodeMimeHeaderText(in);
    const std::size_t n = std::min(r.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, r.data(), n);
    out[n] = '\0';
    (void)charSet;
    return static_cast<int>(n);
  };
}

}  // namespace sparrel::offline
