#include "installer/uninstallation.hpp"

#include "installer/host_client.hpp"
#include "installer/path_rules.hpp"
#include "platform/file_names.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace nestwing {
namespace {

bool IsRecordName(const std::string& name) {
  return name.size() > 4 && platform::SameNameNoCase(name.substr(name.size() - 4), ".pul");
}

void RemoveFolderLeftEmpty(const std::string& file, const std::string& root) {
  const std::string folder = file.substr(0, file.rfind(platform::kSeparator) + 1);
  if (platform::LeadsInside(folder, root)) platform::RemoveFolderIfEmpty(folder);
}

}  // namespace

std::vector<InstalledPlugin> ReadRecords(const std::string& root, const std::string& language) {
  std::vector<InstalledPlugin> plugins;
  for (const auto& name : platform::ListFiles(root)) {
    const std::string path = root + name;
    if (!IsRecordName(name) || !platform::FileExists(path)) continue;
    plugins.push_back({path, root, ReadDescription(platform::Profile::Load(path), language)});
  }
  return plugins;
}

std::optional<std::string> PathOutsidePluginFolder(const InstalledPlugin& plugin) {
  const std::string pluginFolder = PluginFolderOf(plugin.root);
  if (const auto outside = RefusedRecordPath(plugin.record.delFiles, pluginFolder)) return outside;
  for (const auto& path : plugin.record.delFiles)
    if (!platform::LeadsInside(platform::ResolvePathCase(path), pluginFolder)) return path;
  return std::nullopt;
}

bool RemovePlugin(const InstalledPlugin& plugin) {
  // The main file goes first: while the mail client holds it nothing is removed.
  const std::string mainFile = MainFileOf(plugin.record.delFiles);
  if (!mainFile.empty()) {
    const std::string path = platform::ResolvePathCase(mainFile);
    if (!platform::RemoveFile(path)) return false;
    RemoveFolderLeftEmpty(path, plugin.root);
  }
  for (const auto& listed : plugin.record.delFiles) {
    const std::string path = platform::ResolvePathCase(listed);
    if (!platform::FileExists(path)) continue;
    platform::RemoveFile(path);
    RemoveFolderLeftEmpty(path, plugin.root);
  }
  return platform::RemoveFile(plugin.recordPath);
}

}  // namespace nestwing
