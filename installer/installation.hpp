// Carrying out an installation on disk: the copy of a package into its
// target, the install record and the uninstaller's copy, in an order that a
// run killed at any moment cannot turn into files nobody can uninstall.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "installer/package.hpp"

namespace nestwing {

struct InstallJob {
  const PackageDescription& package;
  std::string installerFolder;
  std::string target;  // exists and ends in the separator
  // The record to write; empty for extraction only, which records nothing
  // and installs no uninstaller.
  std::string recordPath;
  // The uninstaller's copy: the running program into the program folder
  // (none when that folder is unknown).
  std::string ownFileName, programFolder;
};

struct InstallOutcome {
  bool installed = false;
  // A destination that a link inside the target leads out of it; nothing was copied.
  std::string refusedLink;
};

// Installs the package. Every file is first copied beside its destination
// (a staging copy); only when all copies succeeded are the uninstaller and
// the record written, the record marked unfinished, and then the files put
// in place, the main file first. When that fails (the mail client holds the
// main file) or any copy fails, the old installation stays as it was, with
// its record. The record is written once more, complete, at the end. An
// entry found neither under its path nor under its bare name is skipped
// silently, as a single failed copy is not reported.
InstallOutcome InstallPackage(const InstallJob& job);

// Removes the staging copies that a killed run left in `folder` (and its
// subfolders with `recursive`): those of a process that no longer runs, and
// those of older versions, which carry no process id, once an hour old.
// Returns their paths.
std::vector<std::string> SweepStagingCopies(const std::string& folder, bool recursive);

// Fault injection for tests: called before each change an installation makes
// on disk ("stage", "uninstaller", "record", "place", "complete"), with the
// path it is about to write. A test ends the process there, as a kill would.
using StepProbe = std::function<void(const std::string& step, const std::string& path)>;
void SetStepProbe(StepProbe probe);

}  // namespace nestwing
