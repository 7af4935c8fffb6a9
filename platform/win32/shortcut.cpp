#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "platform/files.hpp"
#include "platform/shortcut.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

// COM for this thread for as long as it is needed, unless it already runs.
struct ComScope {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ~ComScope() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
};

template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

}  // namespace

std::string ShortcutPath(const Shortcut& s) { return NativePath(s.folder) + s.name + ".lnk"; }

// A shell link written by the shell's own object; it replaces one of the same name.
bool CreateShortcut(const Shortcut& s) {
  if (!FolderExists(s.folder) || s.target.empty()) return false;
  ComScope com;
  Released<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link.p))))
    return false;
  link.p->SetPath(win32::Widen(NativePath(s.target)).c_str());
  if (!s.workingFolder.empty()) link.p->SetWorkingDirectory(win32::Widen(NativePath(s.workingFolder)).c_str());
  Released<IPersistFile> file;
  if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p)))) return false;
  return SUCCEEDED(file.p->Save(win32::Widen(ShortcutPath(s)).c_str(), TRUE));
}

}  // namespace platform
