#include "installer/installation.hpp"

#include <algorithm>

#include "installer/install_plan.hpp"
#include "platform/file_names.hpp"
#include "platform/file_version.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace nestwing {
namespace {

std::string ExistingSource(const CopyStep& step) {
  for (const auto* candidate : {&step.source, &step.fallback}) {
    const std::string path = platform::ResolvePathCase(*candidate);
    if (platform::FileExists(path)) return path;
  }
  return {};
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind(platform::kSeparator) + 1); }

struct Staged {
  std::string temporary, destination;
  bool main = false;
};

void Discard(const std::vector<Staged>& staged) {
  for (const auto& s : staged) platform::RemoveFile(s.temporary);
}

}  // namespace

CopyOutcome CopyPackage(const PackageDescription& package, const std::string& installerFolder,
                        const std::string& target) {
  CopyOutcome outcome;
  const auto steps = PlanCopies(package, installerFolder, target);
  const std::string mainFile = MainFileOf(package.files);
  std::vector<Staged> staged;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string destination = platform::ResolvePathCase(steps[i].destination);
    if (!platform::LeadsInside(destination, target)) {
      Discard(staged);
      outcome.refusedLink = destination;
      return outcome;
    }
    const std::string source = ExistingSource(steps[i]);
    if (source.empty()) continue;
    const std::string temporary = destination + ".~nw" + std::to_string(i) + ".tmp";
    if (!platform::CreateFolders(FolderOf(destination)) || !platform::CopyFileTo(source, temporary)) {
      platform::RemoveFile(temporary);
      Discard(staged);
      return outcome;
    }
    staged.push_back({temporary, destination, !mainFile.empty() && package.files[i] == mainFile});
  }
  std::stable_partition(staged.begin(), staged.end(), [](const Staged& s) { return s.main; });
  for (std::size_t i = 0; i < staged.size(); ++i) {
    if (platform::MoveFileTo(staged[i].temporary, staged[i].destination)) continue;
    if (staged[i].main) {
      Discard(staged);
      return outcome;
    }
    platform::RemoveFile(staged[i].temporary);
  }
  outcome.copied = true;
  for (const auto& path : RecordPaths(steps, package, target)) outcome.recordPaths.push_back(platform::ResolvePathCase(path));
  return outcome;
}

bool WriteRecord(const std::string& root, const std::string& recordFileName, const PackageDescription& package,
                 const std::vector<std::string>& paths) {
  return platform::WriteFileAtomic(platform::ResolvePathCase(root + recordFileName),
                                   RecordText(package.name, package.readme, paths));
}

void InstallUninstaller(const std::string& installerFolder, const std::string& ownFileName,
                        const std::string& programFolder) {
  const auto result = platform::InstallVersionedFile(installerFolder + ownFileName,
                                                     platform::ResolvePathCase(programFolder + ownFileName));
  if (!result.leftTemporary.empty()) platform::RemoveFile(result.leftTemporary);
}

}  // namespace nestwing
