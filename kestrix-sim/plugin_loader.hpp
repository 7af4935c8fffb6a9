// Finding, loading and unloading plug-in libraries, and calling their
// callbacks. A callback a plug-in does not export is skipped.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "plugin/host/kxa.h"

namespace kestrix {

class Host;

struct Plugin {
  std::string name;  // file name
  std::string path;
  void* handle = nullptr;
#define KESTRIX_CALLBACK_POINTER(ret, fn, args) ret(KX_CALL* fn) args = nullptr;
  KXC_CALLBACKS(KESTRIX_CALLBACK_POINTER)
#undef KESTRIX_CALLBACK_POINTER
};

// The libraries to load: every "*.so" of the folders, in file-name order;
// a name found in several folders is taken from the first folder that has
// it; `extra` paths are added after them.
std::vector<std::string> FindPluginLibraries(const std::vector<std::string>& folders,
                                             const std::vector<std::string>& extra);

class PluginSet final {
 public:
  explicit PluginSet(Host& host) : host_(host) {}
  ~PluginSet() { UnloadAll(); }
  PluginSet(const PluginSet&) = delete;
  PluginSet& operator=(const PluginSet&) = delete;

  // dlopen, then PlugInLoad: a library without it, or answering 0, is unloaded again.
  void Load(const std::vector<std::string>& paths);
  // PlugInUnload and dlclose, in the reverse order of loading.
  void UnloadAll();

  std::vector<Plugin>& plugins() { return plugins_; }
  // Runs `call` for every plug-in, with the host told which one is active.
  void ForEach(const std::function<void(Plugin&)>& call);
  // Logs a callback's result with --verbose.
  void Trace(const Plugin& plugin, const std::string& callback, long long result) const;

 private:
  Host& host_;
  std::vector<Plugin> plugins_;
};

}  // namespace kestrix
