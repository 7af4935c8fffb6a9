/*
 * Reads a file's four-part version from the fixed part of its version resource, splitting each of
 * the two file-version fields into its high and low words. When the resource is missing or any
 * step fails, StampedFileVersion supplies the answer.
 */
#include <windows.h>

#include <vector>

#include "platform/file_version.hpp"
#include "platform/files.hpp"
#include "platform/win32/wide.hpp"

namespace platform {

// The file's version resource; a program of ours without one still has its stamp.
std::optional<FileVersion> ReadFileVersion(const std::string& path) {
  const std::wstring file = win32::Widen(NativePath(path));
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  std::vector<char> data(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (size > 0 && GetFileVersionInfoW(file.c_str(), 0, size, data.data()) &&
      VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) && info &&
      length >= sizeof(VS_FIXEDFILEINFO) && info->dwSignature == 0xFEEF04BD) {
    // For example, dwFileVersionMS 0x00020003 with dwFileVersionLS 0x00040005 gives 2.3.4.5.
    return FileVersion{{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                        LOWORD(info->dwFileVersionLS)}};
  }
  return StampedFileVersion(path);
}

}  // namespace platform
