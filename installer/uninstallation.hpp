// The installed plug-ins as their records list them, and their removal.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "installer/package.hpp"

namespace nestwing {

struct InstalledPlugin {
  std::string recordPath;
  std::string root;  // the folder the record lies in (program or data folder)
  PackageDescription record;
};

// The "*.pul" files of `root` (files only, in name order), read as records.
std::vector<InstalledPlugin> ReadRecords(const std::string& root, const std::string& language);

// The first record path that is not a file of the root's plug-in folder, by
// its text or through a linked folder on its way; nullopt when all are. A
// listed file that is a link is the plug-in's: the link is what is removed.
std::optional<std::string> PathOutsidePluginFolder(const InstalledPlugin& plugin);

// Deletes the main file (false when that fails, unless an unfinished record's
// main file was never put in place), then every listed file or link that
// exists, each folder left empty below the root, and the record itself.
bool RemovePlugin(const InstalledPlugin& plugin);

}  // namespace nestwing
