// Texts cross into Windows' wide-character functions here. Every text of the
// platform layer's interface, paths included, is in the mail client's code
// page (932, as the plug-in's own texts are), so one conversion serves all.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

inline constexpr UINT kTextCodePage = 932;

inline std::wstring Widen(std::string_view text, UINT codePage = kTextCodePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
  return wide;
}

inline std::string Narrow(std::wstring_view text, UINT codePage = kTextCodePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace platform::win32
