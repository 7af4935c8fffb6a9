// Carrying out an installation on disk: the copy of a package into its
// target, the install record and the uninstaller's copy.
#pragma once
#include <string>
#include <vector>

#include "installer/package.hpp"

namespace nestwing {

struct CopyOutcome {
  bool copied = false;
  // A destination that a link inside the target leads out of it; nothing was copied.
  std::string refusedLink;
  // For the record: every destination, then the "Delete" entries, spelled as on disk.
  std::vector<std::string> recordPaths;
};

// Copies the package's files into `target` (which exists and ends in the
// separator). Every file is first copied beside its destination and only put
// in place when all copies succeeded, the main file first: when that fails
// (the mail client holds it) or any copy fails, the old installation stays
// as it was. An entry found neither under its path nor under its bare name
// is skipped silently, as a single failed copy is not reported.
CopyOutcome CopyPackage(const PackageDescription& package, const std::string& installerFolder,
                        const std::string& target);

// Writes the record `root` + `recordFileName` whole, replacing an earlier one.
bool WriteRecord(const std::string& root, const std::string& recordFileName, const PackageDescription& package,
                 const std::vector<std::string>& paths);

// Copies the running program into the program folder unless a newer one is
// there; a temporary copy left behind is deleted.
void InstallUninstaller(const std::string& installerFolder, const std::string& ownFileName,
                        const std::string& programFolder);

}  // namespace nestwing
