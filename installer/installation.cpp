#include "installer/installation.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include "installer/install_plan.hpp"
#include "platform/file_names.hpp"
#include "platform/file_version.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace nestwing {
namespace {

StepProbe& Probe() {
  static StepProbe probe;
  return probe;
}

void Step(const char* step, const std::string& path) {
  if (Probe()) Probe()(step, path);
}

std::string ExistingSource(const CopyStep& step) {
  for (const auto* candidate : {&step.source, &step.fallback}) {
    const std::string path = platform::ResolvePathCase(*candidate);
    if (platform::FileExists(path)) return path;
  }
  return {};
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind(platform::kSeparator) + 1); }

// Staging copies are named destination + ".~nw" + process id + "." + index +
// ".tmp"; versions before the process id wrote destination + ".~nw" + index + ".tmp".
constexpr std::string_view kStagingMarker = ".~nw", kStagingEnd = ".tmp";
// A staging copy lives for the seconds an installation takes; one of an older
// version this old is surely a leftover.
constexpr std::int64_t kOldStagingSeconds = 3600;

std::string StagingName(const std::string& destination, std::size_t index) {
  return destination + std::string(kStagingMarker) + std::to_string(platform::CurrentProcessId()) + "." +
         std::to_string(index) + std::string(kStagingEnd);
}

bool Digits(std::string_view s) {
  return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct StagingCopy {
  long pid = 0;  // 0: an older version's copy, which names no process
};

std::optional<StagingCopy> ParseStagingName(std::string_view name) {
  const auto at = name.rfind(kStagingMarker);
  if (at == std::string_view::npos || at == 0 || !name.ends_with(kStagingEnd)) return std::nullopt;
  const std::string_view middle =
      name.substr(at + kStagingMarker.size(), name.size() - at - kStagingMarker.size() - kStagingEnd.size());
  if (Digits(middle)) return StagingCopy{};
  const auto dot = middle.find('.');
  if (dot == std::string_view::npos || !Digits(middle.substr(0, dot)) || !Digits(middle.substr(dot + 1)))
    return std::nullopt;
  return StagingCopy{std::stol(std::string(middle.substr(0, dot)))};
}

bool Stale(const StagingCopy& copy, const std::string& path) {
  if (copy.pid != 0) return !platform::OtherProcessRunning(copy.pid);
  return platform::SecondsSinceChange(path).value_or(0) >= kOldStagingSeconds;
}

struct Staged {
  std::string temporary, destination;
  bool main = false;
};

struct StagedPackage {
  bool ok = false;
  std::string refusedLink;
  std::vector<Staged> files;  // the main file first
  std::vector<std::string> recordPaths;
};

void Discard(const std::vector<Staged>& staged) {
  for (const auto& s : staged) platform::RemoveFile(s.temporary);
}

// Copies every file beside its destination; nothing is in place yet.
StagedPackage Stage(const PackageDescription& package, const std::string& installerFolder, const std::string& target) {
  StagedPackage out;
  const auto steps = PlanCopies(package, installerFolder, target);
  std::vector<std::string> destinations;
  std::set<std::string> folders;
  for (const auto& step : steps) {
    destinations.push_back(platform::ResolvePathCase(step.destination));
    if (!platform::LeadsInside(destinations.back(), target)) {
      out.refusedLink = destinations.back();
      return out;
    }
    folders.insert(FolderOf(destinations.back()));
  }
  // Before anything of ours is there: our own copies would look like a dead run's.
  for (const auto& folder : folders) SweepStagingCopies(folder, false);

  const std::string mainFile = MainFileOf(package.files);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string source = ExistingSource(steps[i]);
    if (source.empty()) continue;
    const std::string temporary = StagingName(destinations[i], i);
    Step("stage", temporary);
    if (!platform::CreateFolders(FolderOf(destinations[i])) || !platform::CopyFileTo(source, temporary)) {
      platform::RemoveFile(temporary);
      Discard(out.files);
      out.files.clear();
      return out;
    }
    out.files.push_back({temporary, destinations[i], !mainFile.empty() && package.files[i] == mainFile});
  }
  std::stable_partition(out.files.begin(), out.files.end(), [](const Staged& s) { return s.main; });
  for (const auto& path : RecordPaths(steps, package, target)) out.recordPaths.push_back(platform::ResolvePathCase(path));
  out.ok = true;
  return out;
}

// Puts the staged files in place, the main file first; false, with nothing
// changed, when the main file cannot be replaced.
bool Place(const std::vector<Staged>& files) {
  for (const auto& file : files) {
    Step("place", file.destination);
    if (platform::MoveFileTo(file.temporary, file.destination)) continue;
    if (file.main) {
      Discard(files);
      return false;
    }
    platform::RemoveFile(file.temporary);
  }
  return true;
}

bool WriteRecord(const std::string& path, const PackageDescription& package, const std::vector<std::string>& paths,
                 bool unfinished) {
  Step(unfinished ? "record" : "complete", path);
  return platform::WriteFileAtomic(path, RecordText(package.name, package.readme, paths, unfinished));
}

// Copies the running program into the program folder unless a newer one is
// there; a temporary copy left behind is deleted.
void InstallUninstaller(const std::string& installerFolder, const std::string& ownFileName,
                        const std::string& programFolder) {
  const std::string destination = platform::ResolvePathCase(programFolder + ownFileName);
  Step("uninstaller", destination);
  const auto result = platform::InstallVersionedFile(installerFolder + ownFileName, destination);
  if (!result.leftTemporary.empty()) platform::RemoveFile(result.leftTemporary);
}

}  // namespace

void SetStepProbe(StepProbe probe) { Probe() = std::move(probe); }

std::vector<std::string> SweepStagingCopies(const std::string& folder, bool recursive) {
  std::vector<std::string> paths;
  if (recursive) {
    paths = platform::ListFilesRecursive(folder);
  } else {
    const std::string base = folder.empty() || folder.back() == platform::kSeparator ? folder : folder + platform::kSeparator;
    for (const auto& name : platform::ListFiles(folder)) paths.push_back(base + name);
  }
  std::vector<std::string> removed;
  for (const auto& path : paths) {
    const auto copy = ParseStagingName(path.substr(path.rfind(platform::kSeparator) + 1));
    if (copy && Stale(*copy, path) && platform::RemoveFile(path)) removed.push_back(path);
  }
  return removed;
}

InstallOutcome InstallPackage(const InstallJob& job) {
  InstallOutcome outcome;
  const StagedPackage staged = Stage(job.package, job.installerFolder, job.target);
  outcome.refusedLink = staged.refusedLink;
  if (!staged.ok) return outcome;
  if (job.recordPath.empty()) {
    outcome.installed = Place(staged.files);
    return outcome;
  }
  // The uninstaller and the record come before the files: a run killed while
  // it puts them in place leaves what is needed to remove them. The record's
  // mark tells the uninstaller that the main file may never have arrived.
  if (!job.programFolder.empty()) InstallUninstaller(job.installerFolder, job.ownFileName, job.programFolder);
  const auto earlier = platform::ReadFile(job.recordPath);
  if (!WriteRecord(job.recordPath, job.package, staged.recordPaths, true)) {
    Discard(staged.files);
    return outcome;
  }
  if (!Place(staged.files)) {
    // The old installation stays, and so does the record that describes it.
    if (earlier) platform::WriteFileAtomic(job.recordPath, *earlier);
    else platform::RemoveFile(job.recordPath);
    return outcome;
  }
  // Should this last write fail, the mark stays, which costs nothing.
  WriteRecord(job.recordPath, job.package, staged.recordPaths, false);
  outcome.installed = true;
  return outcome;
}

}  // namespace nestwing
