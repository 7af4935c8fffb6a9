#include <windows.h>

#include "platform/file_names.hpp"
#include "platform/files.hpp"
#include "platform/win32/wide.hpp"

namespace fs = std::filesystem;

namespace platform {

fs::path FileSystemPath(const std::string& path) { return fs::path(win32::Widen(NativePath(path))); }

std::string PathText(const fs::path& path) { return win32::Narrow(path.wstring()); }

// The file system ignores case already; this spells each existing part as the
// folder lists it, so that names shown or compared as text match the disk.
std::string ResolvePathCase(const std::string& path) {
  const std::wstring native = win32::Widen(NativePath(path));
  if (native.empty()) return {};
  std::wstring out;
  std::size_t at = 0;
  // The root stays as given: "C:\\", "\\\\server\\share\\" or "\\".
  if (native.size() >= 2 && native[1] == L':') at = native.size() > 2 && (native[2] == L'\\' || native[2] == L'/') ? 3 : 2;
  else if (native.rfind(L"\\\\", 0) == 0) {
    at = native.find(L'\\', 2);
    at = at == std::wstring::npos ? native.size() : native.find(L'\\', at + 1);
    at = at == std::wstring::npos ? native.size() : at + 1;
  } else if (native[0] == L'\\' || native[0] == L'/') at = 1;
  out = native.substr(0, at);
  bool missing = false;  // below a missing part nothing can be found
  while (at < native.size()) {
    std::size_t end = native.find_first_of(L"\\/", at);
    if (end == std::wstring::npos) end = native.size();
    std::wstring part = native.substr(at, end - at);
    if (!missing && !part.empty() && part != L"." && part != L".." && part.find_first_of(L"*?") == std::wstring::npos) {
      WIN32_FIND_DATAW found{};
      const HANDLE find = FindFirstFileW((out + part).c_str(), &found);
      if (find == INVALID_HANDLE_VALUE) {
        missing = true;
      } else {
        part = found.cFileName;
        FindClose(find);
      }
    }
    out += part;
    if (end < native.size()) out += native[end];
    at = end + 1;
  }
  return win32::Narrow(out);
}

}  // namespace platform
