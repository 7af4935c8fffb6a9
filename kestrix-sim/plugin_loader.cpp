#include "kestrix-sim/plugin_loader.hpp"

#include <algorithm>
#include <map>

#include "kestrix-sim/host.hpp"
#include "platform/files.hpp"
#include "platform/module.hpp"

namespace kestrix {
namespace {

bool IsLibrary(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0; }

std::string FileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Restores the host's idea of the active plug-in when a (possibly nested) call ends.
class ActivePlugin final {
 public:
  ActivePlugin(Host& host, const std::string& name) : host_(host), saved_(host.activePlugin) { host.activePlugin = name; }
  ~ActivePlugin() { host_.activePlugin = saved_; }
  ActivePlugin(const ActivePlugin&) = delete;
  ActivePlugin& operator=(const ActivePlugin&) = delete;

 private:
  Host& host_;
  std::string saved_;
};

}  // namespace

std::vector<std::string> FindPluginLibraries(const std::vector<std::string>& folders,
                                             const std::vector<std::string>& extra) {
  std::map<std::string, std::string> byName;  // sorted by file name
  for (const auto& folder : folders) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    for (const auto& name : platform::ListFiles(base))
      if (IsLibrary(name)) byName.emplace(name, base + name);  // the first folder wins
  }
  std::vector<std::string> paths;
  for (const auto& [name, path] : byName) paths.push_back(path);
  for (const auto& path : extra)
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  return paths;
}

void PluginSet::Load(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    Plugin plugin;
    plugin.path = path;
    plugin.name = FileName(path);
    const auto lib = platform::OpenLibrary(path);
    if (!lib.handle) {
      host_.Event("[plugin] " + plugin.name + ": cannot load: " + lib.error, false);
      continue;
    }
    plugin.handle = lib.handle;
#define KESTRIX_BIND_CALLBACK(ret, fn, args) \
  plugin.fn = reinterpret_cast<ret(KX_CALL*) args>(platform::LibrarySymbol(lib.handle, #fn));
    KXC_CALLBACKS(KESTRIX_BIND_CALLBACK)
#undef KESTRIX_BIND_CALLBACK
    if (!plugin.PlugInLoad) {
      host_.Event("[plugin] " + plugin.name + ": no PlugInLoad, not a Kestrix plug-in; unloaded", false);
      platform::CloseLibrary(lib.handle);
      continue;
    }
    int accepted = 0;
    {
      ActivePlugin active(host_, plugin.name);
      accepted = plugin.PlugInLoad();
    }
    if (!accepted) {
      host_.Event("[plugin] " + plugin.name + ": PlugInLoad refused to load; unloaded", false);
      platform::CloseLibrary(lib.handle);
      continue;
    }
    host_.Event("[plugin] loaded " + plugin.name + " from " + path, true);
    plugins_.push_back(plugin);
  }
}

void PluginSet::UnloadAll() {
  while (!plugins_.empty()) {
    Plugin plugin = plugins_.back();
    plugins_.pop_back();
    if (plugin.PlugInUnload) {
      ActivePlugin active(host_, plugin.name);
      plugin.PlugInUnload();
    }
    platform::CloseLibrary(plugin.handle);
  }
}

void PluginSet::ForEach(const std::function<void(Plugin&)>& call) {
  // A copy: a callback that pumps messages may run a nested ForEach.
  auto plugins = plugins_;
  for (auto& plugin : plugins) {
    ActivePlugin active(host_, plugin.name);
    call(plugin);
  }
}

void PluginSet::Trace(const Plugin& plugin, const std::string& callback, long long result) const {
  if (host_.options().verbose) host_.Event("[call] " + plugin.name + " " + callback + " -> " + std::to_string(result), false);
}

}  // namespace kestrix
