/*
 * Wraps the Windows loader: it finds the module that contains an address and gives its path,
 * folder or base. It also loads and frees libraries, with load failures turned into text, and
 * looks up exported symbols in a library or in the running executable.
 */
#include <windows.h>

#include "platform/files.hpp"
#include "platform/module.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

std::wstring ModuleFileName(HMODULE module) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    // A filled buffer means the name was cut short, so the size doubles (260, 520, 1040, ...) and
    // the call repeats.
    name.resize(name.size() * 2);
  }
}

HMODULE ModuleOf(const void* address) {
  HMODULE module = nullptr;
  // The unchanged reference count means the handle needs no FreeLibrary; on failure module stays
  // null.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(address), &module);
  return module;
}

std::string SystemError(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string message = text ? win32::Narrow(text) : std::string();
  if (text) LocalFree(text);
  // System messages end in a line break, so "Text.\r\n" for code N yields "error N: Text.".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

}  // namespace

// The mail client exports its KXA_ functions from its own executable.
void* HostSymbol(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), name));
}

LoadedLibrary OpenLibrary(const std::string& path) {
  LoadedLibrary lib;
  // No system dialog for a missing dependency: the caller reports the failure.
  DWORD oldMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
  // The library's own folder is searched for the DLLs it needs.
  HMODULE module = LoadLibraryExW(win32::Widen(NativePath(path)).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // Read before SetThreadErrorMode runs again, so restoring the mode cannot replace the load's
  // error.
  const DWORD error = GetLastError();
  SetThreadErrorMode(oldMode, nullptr);
  lib.handle = module;
  if (!module) lib.error = SystemError(error);
  return lib;
}

void* LibrarySymbol(void* handle, const char* name) {
  return handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

void CloseLibrary(void* handle) {
  if (handle) FreeLibrary(static_cast<HMODULE>(handle));
}

std::string ModuleFolder(const void* address) {
  const std::wstring path = ModuleFileName(ModuleOf(address));
  const auto end = path.find_last_of(L"\\/");
  // With no path or no separator this gives "." plus the separator; otherwise the folder keeps its
  // trailing separator.
  if (path.empty() || end == std::wstring::npos) return std::string(".") + kSeparator;
  return win32::Narrow(path.substr(0, end + 1));
}

// A module handle is its load address, so this is the base of the module holding address.
std::uintptr_t ModuleBase(const void* address) { return reinterpret_cast<std::uintptr_t>(ModuleOf(address)); }

std::string ExecutablePath() { return win32::Narrow(ModuleFileName(nullptr)); }

}  // namespace platform
