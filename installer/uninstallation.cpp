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

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind(platform::kSeparator) + 1); }

void RemoveFolderLeftEmpty(const std::string& file, const std::string& root) {
  const std::string folder = FolderOf(file);
  if (platform::LeadsInside(folder, root)) platform::RemoveFolderIfEmpty(folder);
}

// Something stands at `path`: a file, or a link whatever it leads to.
bool Present(const std::string& path) { return platform::FileExists(path) || platform::IsLink(path); }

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
  // The folders on the way are followed, so that a linked folder cannot lead
  // the removal out; a listed file that is itself a link is removed as a link
  // (its target is never touched), so where it leads does not matter.
  for (const auto& path : plugin.record.delFiles) {
    const std::string folder = FolderOf(platform::ResolvePathCase(path));
    if (!platform::SameFolder(folder, pluginFolder) && !platform::LeadsInside(folder, pluginFolder)) return path;
  }
  return std::nullopt;
}

bool RemovePlugin(const InstalledPlugin& plugin) {
  // The main file goes first: while the mail client holds it nothing is removed.
  const std::string mainFile = MainFileOf(plugin.record.delFiles);
  // An installation killed before it put the main file in place never had one.
  if (!mainFile.empty()) {
    const std::string path = platform::ResolvePathCase(mainFile);
    const bool neverPlaced = plugin.record.unfinished && !Present(path);
    if (!neverPlaced && !platform::RemoveFile(path)) return false;
    RemoveFolderLeftEmpty(path, plugin.root);
  }
  for (const auto& listed : plugin.record.delFiles) {
    const std::string path = platform::ResolvePathCase(listed);
    if (!Present(path)) continue;
    platform::RemoveFile(path);
    RemoveFolderLeftEmpty(path, plugin.root);
  }
  return platform::RemoveFile(plugin.recordPath);
}

}  // namespace nestwing
