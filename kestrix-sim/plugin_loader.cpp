/*
 * Finds plug-in libraries in a list of folders, loads each one, binds its exported callbacks by
 * name, and keeps only those whose PlugInLoad accepts. The host's `activePlugin` name is the state
 * shared with the rest of the program. A scope guard sets it around every call into a plug-in:
 * PlugInLoad, PlugInUnload and each ForEach call. UnloadAll releases the libraries in the reverse
 * order of loading, and the destructor calls it.
 */
#include "kestrix-sim/plugin_loader.hpp"

#include <algorithm>
#include <map>

#include "kestrix-sim/host.hpp"
#include "platform/file_names.hpp"
#include "platform/files.hpp"
#include "platform/module.hpp"

namespace kestrix {
namespace {

// Windows names files without regard to case: "SPARREL.DLL" is a library,
// and the same as "Sparrel.dll" in another folder.
constexpr bool kNamesIgnoreCase = platform::kSeparator == '\\';

// Only the tail is compared. A name no longer than the extension itself, such as the bare
// extension, is not a library. For "a.so" the size is 4, which is more than 3, so the tail ".so"
// is compared.
bool IsLibrary(const std::string& name) {
  const std::string extension = platform::kLibraryExtension;
  if (name.size() <= extension.size()) return false;
  const std::string tail = name.substr(name.size() - extension.size());
  return kNamesIgnoreCase ? platform::SameNameNoCase(tail, extension) : tail == extension;
}

// The name as the file system tells names apart: ASCII letters folded, the
// second byte of a CP932 double-byte character (which may look like one) kept.
std::string NameKey(std::string name) {
  // On a case-sensitive system the name is its own key, so "A.so" and "a.so" stay two separate
  // libraries.
  if (!kNamesIgnoreCase) return name;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A lead byte makes the loop skip the byte after it. In "\x83\x41" the 0x41 is therefore kept
    // and not folded to 'a' as a lone 'A' would be.
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
      ++i;
    else if (c >= 'A' && c <= 'Z')
      name[i] = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::string FileName(const std::string& path) {
  // Where names ignore case, both '/' and '\\' end a folder part. Elsewhere only '/' does.
  const auto slash = path.find_last_of(kNamesIgnoreCase ? "/\\" : "/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Restores the host's idea of the active plug-in when a (possibly nested) call ends.
class ActivePlugin final {
 public:
  // The previous name is saved before it is replaced. Nested guards therefore restore names
  // innermost-first.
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
  // Keyed by NameKey, so names that differ only in case collide on Windows, and `emplace` keeps
  // the earlier entry.
  std::map<std::string, std::string> byName;  // sorted by file name
  for (const auto& folder : folders) {
    std::string base = folder;
    // A separator is added only when the folder lacks one, so that `base + name` is a path.
    if (!base.empty() && base.back() != '/' && base.back() != platform::kSeparator) base += platform::kSeparator;
    for (const auto& name : platform::ListFiles(base))
      if (IsLibrary(name)) byName.emplace(NameKey(name), base + name);  // the first folder wins
  }
  std::vector<std::string> paths;
  for (const auto& [name, path] : byName) paths.push_back(path);
  // Extra paths are compared as written strings against the paths already chosen, and added once
  // each in their given order.
  for (const auto& path : extra)
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  return paths;
}

// A path that fails at any step is logged and skipped; the loop goes on with the next path.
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
// One assignment per entry of KXC_CALLBACKS. Each callback pointer gets the symbol of the same
// name, cast to its declared signature.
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
      // The guard's scope ends before the result is checked, so the log lines below see the
      // earlier active plug-in again.
      ActivePlugin active(host_, plugin.name);
      accepted = plugin.PlugInLoad();
    }
    if (!accepted) {
      host_.Event("[plugin] " + plugin.name + ": PlugInLoad refused to load; unloaded", false);
      platform::CloseLibrary(lib.handle);
      continue;
    }
    host_.Event("[plugin] loaded " + plugin.name + " from " + path, true);
    // Only an accepted plug-in is kept. From here its handle is closed by UnloadAll.
    plugins_.push_back(plugin);
  }
}

void PluginSet::UnloadAll() {
  // Taking from the back unloads the last loaded plug-in first. Each plug-in is removed from the
  // list before its PlugInUnload runs.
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
  // `call` receives an element of the copy, so changes it makes to a Plugin do not reach
  // `plugins_`.
  for (auto& plugin : plugins) {
    ActivePlugin active(host_, plugin.name);
    call(plugin);
  }
}

void PluginSet::Trace(const Plugin& plugin, const std::string& callback, long long result) const {
  if (host_.options().verbose) host_.Event("[call] " + plugin.name + " " + callback + " -> " + std::to_string(result), false);
}

}  // namespace kestrix
