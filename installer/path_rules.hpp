// The rules that keep a package's and a record's paths inside their folder.
// Descriptions and records are outside input: an entry that is absolute,
// names a drive or climbs out with ".." would make the copy or the uninstall
// reach files that are not the plug-in's.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "installer/package.hpp"

namespace nestwing {

// A description's entry as a path relative to its folder, with '/' between
// the parts and empty parts dropped; nullopt when the entry is empty,
// absolute, carries a drive or stream name (':') or has a ".." part.
std::optional<std::string> RelativeEntry(const std::string& entry);

// The first entry of "Files" or "Delete" that RelativeEntry refuses.
std::optional<std::string> RefusedEntry(const PackageDescription& package);

// True when `path` is an absolute path below `folder` by its text (without
// regard to case, as the mail client's file system compares), with no "." or
// ".." parts.
bool PathBelow(const std::string& path, const std::string& folder);

// The first "DelFiles" path that is not below `pluginFolder`.
std::optional<std::string> RefusedRecordPath(const std::vector<std::string>& delFiles, const std::string& pluginFolder);

}  // namespace nestwing
