// Character-set conversion through UTF-16: MultiByteToWideChar and
// WideCharToMultiByte for the code pages the system converts itself, MLang's
// ConvertString for the mail charsets it does not convert reliably
// (ISO-2022-JP, EUC-JP). Names are the iconv names callers already use; an
// option such as "//TRANSLIT" is accepted and has no further effect, as a
// character without a form in the target always becomes '?'.
#include <windows.h>
#include <mlang.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text_codec.hpp"

// mingw-w64's mlang.h names the interface without declaring its identifier.
#if defined(__MINGW32__)
__CRT_UUID_DECL(IMultiLanguage2, 0xdccfc164, 0x2b38, 0x11d2, 0xb7, 0xec, 0x00, 0xc0, 0x4f, 0x8f, 0x5d, 0x9a)
#endif

namespace platform {
namespace {

constexpr UINT kUtf16 = 1200, kUtf7 = 65000, kUtf8 = 65001;
constexpr UINT kIso2022Jp = 50220, kEucJp = 51932, kGb18030 = 54936;

std::string Upper(std::string_view s) {
  std::string u;
  for (const char c : s) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The ISO-2022 family and the EUC code pages, which only MLang converts
// reliably (MultiByteToWideChar refuses some of them under Wine).
bool ThroughMlang(UINT codePage) {
  return (codePage >= kIso2022Jp && codePage <= 50229) || codePage == kEucJp || codePage == 51936 || codePage == 51949;
}

// COM for the calling thread while one conversion runs: initialised here
// when the thread has not done it, and undone afterwards; a thread that runs
// COM in another mode already keeps it.
class ComScope {
 public:
  ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

class MultiLanguage {
 public:
  MultiLanguage() {
    ::CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IMultiLanguage2),
                       reinterpret_cast<void**>(&ml_));
  }
  ~MultiLanguage() {
    if (ml_) ml_->Release();
  }
  MultiLanguage(const MultiLanguage&) = delete;
  MultiLanguage& operator=(const MultiLanguage&) = delete;
  IMultiLanguage2* operator->() const { return ml_; }
  explicit operator bool() const { return ml_ != nullptr; }

 private:
  IMultiLanguage2* ml_ = nullptr;
};

// The code page of a charset name the system knows by its MIME name.
std::optional<UINT> MlangCodePage(const std::string& name) {
  ComScope com;
  MultiLanguage ml;
  if (!ml) return std::nullopt;
  const std::wstring wide(name.begin(), name.end());
  BSTR charset = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  MIMECSETINFO info{};
  const HRESULT hr = ml->GetCharsetInfo(charset, &info);
  ::SysFreeString(charset);
  if (hr != S_OK) return std::nullopt;
  return info.uiInternetEncoding;
}

std::optional<UINT> CodePage(const char* iconvName) {
  std::string name = Upper(iconvName ? iconvName : "");
  if (const auto options = name.find("//"); options != std::string::npos) name.resize(options);
  struct Known {
    const char* name;
    UINT codePage;
  };
  static constexpr Known kKnown[] = {
      {"CP932", 932},          {"SHIFT_JIS", 932},       {"SHIFT-JIS", 932}, {"SJIS", 932},
      {"MS_KANJI", 932},       {"WINDOWS-31J", 932},     {"UTF-8", kUtf8},   {"UTF8", kUtf8},
      {"UTF-7", kUtf7},        {"ISO-2022-JP", kIso2022Jp}, {"CSISO2022JP", kIso2022Jp},
      {"EUC-JP", kEucJp},      {"EUCJP", kEucJp},        {"X-EUC-JP", kEucJp}, {"UTF-16LE", kUtf16},
      {"US-ASCII", 20127},     {"ASCII", 20127},         {"ISO-8859-1", 28591}, {"LATIN1", 28591},
  };
  for (const auto& k : kKnown)
    if (name == k.name) return k.codePage;
  if (name.empty() || name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.:") != std::string::npos)
    return std::nullopt;
  const auto codePage = MlangCodePage(name);
  if (codePage && *codePage != kUtf16 && !::IsValidCodePage(*codePage) && !ThroughMlang(*codePage)) return std::nullopt;
  return codePage;
}

// MLang between a code page and UTF-16; nullopt when it refuses.
std::optional<std::string> MlangConvert(const std::string& bytes, UINT from, UINT to) {
  ComScope com;
  MultiLanguage ml;
  if (!ml) return std::nullopt;
  DWORD mode = 0;
  UINT inSize = static_cast<UINT>(bytes.size());
  UINT outSize = 0;
  BYTE* in = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
  if (ml->ConvertString(&mode, from, to, in, &inSize, nullptr, &outSize) != S_OK) return std::nullopt;
  std::string out(outSize, '\0');
  mode = 0;
  inSize = static_cast<UINT>(bytes.size());
  if (outSize > 0 && ml->ConvertString(&mode, from, to, in, &inSize, reinterpret_cast<BYTE*>(out.data()), &outSize) != S_OK)
    return std::nullopt;
  out.resize(outSize);
  return out;
}

std::optional<std::wstring> ToWide(const std::string& text, UINT codePage) {
  if (codePage == kUtf16) return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size() / 2);
  if (ThroughMlang(codePage)) {
    const auto utf16 = MlangConvert(text, codePage, kUtf16);
    if (!utf16) return std::nullopt;
    return std::wstring(reinterpret_cast<const wchar_t*>(utf16->data()), utf16->size() / 2);
  }
  // A lead byte of a double-byte code page followed by a byte that is never
  // a second half (below 0x40: a line end, a blank, a digit) stands alone.
  // The system would take that byte with it, so a stray lead byte would eat
  // the line end after it; so each such lead byte ends a piece of its own.
  std::wstring wide;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool stray = i < text.size() && ::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[i])) &&
                       (i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) < 0x40);
    if (!stray && i < text.size()) continue;
    const std::size_t end = stray ? i + 1 : i;
    if (end > start) {
      // Without MB_ERR_INVALID_CHARS a byte that forms no character becomes
      // a replacement character, which the way out turns into '?'.
      const char* piece = text.data() + start;
      const int size = static_cast<int>(end - start);
      const int length = ::MultiByteToWideChar(codePage, 0, piece, size, nullptr, 0);
      if (length <= 0) return std::nullopt;
      const std::size_t at = wide.size();
      wide.resize(at + static_cast<std::size_t>(length));
      ::MultiByteToWideChar(codePage, 0, piece, size, wide.data() + at, length);
    }
    start = end;
  }
  return wide;
}

// A character beyond the 16-bit range (an emoji) is two UTF-16 units, which
// the system would turn into two '?'; it is one character, so one '?'. Only
// GB 18030 among the code pages has forms for such characters.
std::wstring OneUnitPerCharacter(const std::wstring& wide) {
  std::wstring out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                      wide[i + 1] <= 0xDFFF;
    out += pair ? L'?' : wide[i];
    if (pair) ++i;
  }
  return out;
}

std::optional<std::string> FromWide(const std::wstring& wide, UINT codePage) {
  if (codePage == kUtf16) return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  if (ThroughMlang(codePage)) {
    // MLang has no default character of its own: what the target lacks is
    // made '?' first through CP932, whose repertoire both charsets share.
    const auto cp932 = FromWide(wide, 932);
    const auto safe = cp932 ? ToWide(*cp932, 932) : std::nullopt;
    if (!safe) return std::nullopt;
    return MlangConvert(std::string(reinterpret_cast<const char*>(safe->data()), safe->size() * 2), kUtf16, codePage);
  }
  const bool unicode = codePage == kUtf7 || codePage == kUtf8;
  // No best-fit mapping: a character without a form here becomes '?' rather
  // than a look-alike (which may be a quote or a separator).
  const DWORD flags = unicode ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = unicode ? nullptr : "?";
  const std::wstring text = unicode || codePage == kGb18030 ? wide : OneUnitPerCharacter(wide);
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, fallback, nullptr);
  if (length <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(codePage, flags, text.data(), size, out.data(), length, fallback, nullptr);
  return out;
}

}  // namespace

std::string ConvertText(const std::string& text, const char* from, const char* to) {
  if (text.empty()) return text;
  const auto source = CodePage(from), target = CodePage(to);
  if (!source || !target) return text;  // a pair that cannot be converted
  const auto wide = ToWide(text, *source);
  if (!wide) return text;
  return FromWide(*wide, *target).value_or(text);
}

}  // namespace platform
