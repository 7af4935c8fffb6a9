/*
 * Wraps the dynamic loader: looking up symbols in the running program, loading and closing
 * libraries, and finding which file or base address holds a given address.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "platform/module.hpp"

namespace platform {

void* HostSymbol(const char* name) {
  void* self = ::dlopen(nullptr, RTLD_NOW);
  if (!self) return nullptr;
  void* sym = ::dlsym(self, name);
  ::dlclose(self);
  return sym;
}

LoadedLibrary OpenLibrary(const std::string& path) {
  LoadedLibrary lib;
  lib.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    const char* err = ::dlerror();
    lib.error = err ? err : "unknown error";
  }
  return lib;
}

void* LibrarySymbol(void* handle, const char* name) { return handle ? ::dlsym(handle, name) : nullptr; }

void CloseLibrary(void* handle) {
  if (handle) ::dlclose(handle);
}

std::string ModuleFolder(const void* address) {
  Dl_info info{};
  // With nothing known about the address, the current folder "./" is the answer.
  if (!::dladdr(address, &info) || !info.dli_fname) return "./";
  std::string path = info.dli_fname;
  // A name with no slash carries no folder, so the executable's own path is used instead.
  if (path.find('/') == std::string::npos) path = ExecutablePath();
  // The trailing slash is kept: "/opt/x/lib.so" gives "/opt/x/".
  return path.substr(0, path.rfind('/') + 1);
}

std::uintptr_t ModuleBase(const void* address) {
  Dl_info info{};
  if (!::dladdr(address, &info)) return 0;
  return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

std::string ExecutablePath() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so its length n builds the string.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace platform
