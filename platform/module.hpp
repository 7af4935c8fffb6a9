// Loading libraries and finding symbols: the host's own exports, a loaded
// plug-in's exports, and where the code of an address was loaded from.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// A symbol exported by the main executable of this process, or nullptr.
void* HostSymbol(const char* name);

struct LoadedLibrary {
  void* handle = nullptr;
  std::string error;
};
LoadedLibrary OpenLibrary(const std::string& path);
void* LibrarySymbol(void* handle, const char* name);
void CloseLibrary(void* handle);

// The folder (ending in '/') and the load address of the module holding `address`.
std::string ModuleFolder(const void* address);
std::uintptr_t ModuleBase(const void* address);
std::string ExecutablePath();

}  // namespace platform
