// The block list at 1,000,000 addresses: decoding the data file (unscramble,
// bunzip2, delta words) and merging a 10,000-line diff as a download does,
// then the incoming filter's snapshot and lookups, and the service directory
// of a version page whose team message is 400 KB long.
// Usage: sparrel-blocklist-bench [addresses] [diff-lines] [runs]
//        (defaults 1000000, 10000, 5)
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "plugin/listsvc/block_list_build.hpp"
#include "plugin/core/block_list_snapshot.hpp"
#include "plugin/listsvc/service_directory.hpp"
#include "tools/sparrel-list-server/list_files.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock milliseconds on the steady clock, so changes to the system clock do not skew the
// figure.
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of this process, which a busy shared machine disturbs less
// than the wall clock.
double CpuMsSince(std::clock_t start) { return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

// Addresses spread as a real list is: clustered in networks, some doubled.
std::vector<std::uint32_t> MakeList(std::size_t n, std::mt19937& random) {
  std::vector<std::uint32_t> list;
  list.reserve(n);
  // Each round draws a /24 network (low byte cleared) and 1 to 8 hosts in it with random low
  // bytes, so addresses cluster and can repeat; the inner bound stops exactly at n.
  while (list.size() < n) {
    const std::uint32_t network = random() & 0xFFFFFF00u;
    const int hosts = 1 + static_cast<int>(random() % 8);
    for (int h = 0; h < hosts && list.size() < n; ++h) list.push_back(network | (random() & 0xFF));
  }
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument parses as 0.
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const std::size_t diffLines = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  const auto& key = sparrel::ListScrambleKey();

  // A fixed seed keeps the lists, and so the file sizes, the same from run to run.
  std::mt19937 random(2005);
  const auto base = MakeList(count, random);
  auto current = base;
  // The diff is half removals and half additions: with 10,000 lines the first 5,000 base entries
  // go and 5,000 new ones are appended.
  current.erase(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(diffLines / 2));
  const auto added = MakeList(diffLines - diffLines / 2, random);
  current.insert(current.end(), added.begin(), added.end());

  // Drawing the folder name advances the generator, so the lock name and the probes drawn later
  // depend on this draw.
  const auto folder = std::filesystem::temp_directory_path() / ("sparrel-bench-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  const std::string dir = folder.string() + "/";
  auto start = Clock::now();
  // Only building the data file is timed; the diff file is built and written untimed.
  const std::string data = sparrel::listserver::BuildDataFile(base, key);
  const double encodeMs = MsSince(start);
  platform::WriteFileAtomic(dir + sparrel::kDataFile, data);
  platform::WriteFileAtomic(dir + sparrel::kDiffFile, sparrel::listserver::BuildDiffFile(1, base, current, key));
  std::printf("list: %zu addresses, data file %zu bytes (built in %.0f ms), diff %zu lines\n", count, data.size(),
              encodeMs, diffLines);

  sparrel::BlockListLock lock("SparrelBench" + std::to_string(random()));
  std::vector<std::uint32_t> baseList;
  // The store refers to dir, lock and baseList, which the build and merge below work on.
  const sparrel::BlockListStore store{dir, lock, baseList, {}};
  double best = 1e9, bestCpu = 1e9, bestBuild = 1e9, bestMerge = 1e9;
  // Each figure keeps its own minimum, so the best total, CPU, decode and merge times may come
  // from different runs.
  for (int run = 0; run < runs; ++run) {
    start = Clock::now();
    const std::clock_t cpu = std::clock();
    sparrel::BuildBaseList(store);
    const double buildMs = MsSince(start);
    const auto mergeStart = Clock::now();
    sparrel::MergeDiff(store);
    bestMerge = std::min(bestMerge, MsSince(mergeStart));
    // Measured from the decode start, so this total covers both decode and merge.
    best = std::min(best, MsSince(start));
    bestCpu = std::min(bestCpu, CpuMsSince(cpu));
    bestBuild = std::min(bestBuild, buildMs);
  }
  std::printf("decode data file + merge diff: best %.1f ms wall, %.1f ms processor time over %d runs "
              "(decode %.1f ms, merge %.1f ms); master list %zu entries (target < 250 ms)\n",
              best, bestCpu, runs, bestBuild, bestMerge, lock.Count());

  sparrel::BlockListSnapshot snapshot;
  double bestSnapshot = 1e9, bestSnapshotCpu = 1e9;
  for (int run = 0; run < runs; ++run) {
    snapshot.Clear();  // a copy of the list as it is would be kept, not taken again
    start = Clock::now();
    const std::clock_t cpu = std::clock();
    sparrel::TakeSnapshot(lock, snapshot);
    bestSnapshot = std::min(bestSnapshot, MsSince(start));
    bestSnapshotCpu = std::min(bestSnapshotCpu, CpuMsSince(cpu));
  }
  // Odd indexes pick entries from the master list, which must hit; even indexes are random 32-bit
  // values, which mostly miss, so about half of the 4,000,000 probes hit.
  std::vector<std::uint32_t> probes(4000000);
  for (std::size_t i = 0; i < probes.size(); ++i)
    probes[i] = i % 2 ? lock.Entries()[random() % lock.Count()] : static_cast<std::uint32_t>(random());
  std::size_t hits = 0;
  start = Clock::now();
  const std::clock_t cpu = std::clock();
  // Summing the hits gives the loop a result that is printed.
  for (const auto probe : probes) hits += snapshot.IsBlocked(probe);
  const double lookupMs = MsSince(start), lookupCpuMs = CpuMsSince(cpu);
  std::printf("snapshot of %zu entries: best %.2f ms wall, %.2f ms processor time over %d runs (target < 20 ms)\n",
              snapshot.Count(), bestSnapshot, bestSnapshotCpu, runs);
  // Probes per millisecond divided by 1000 is millions per second: 4,000,000 probes in 500 ms give
  // 8.0.
  std::printf("lookups: %zu in %.1f ms wall = %.1f million/s (processor time: %.1f million/s), %zu hits "
              "(target >= 5 million/s)\n",
              probes.size(), lookupMs, static_cast<double>(probes.size()) / lookupMs / 1000.0,
              static_cast<double>(probes.size()) / lookupCpuMs / 1000.0, hits);

  // A team message of 400 KB, mostly line breaks (the version page may hold 1 MiB).
  std::string message;
  while (message.size() < 400000) message += "news\\n";
  // The literal backslash-n in each piece makes six bytes per piece, so the loop stops at 400,002
  // bytes; the CRLF lines after the message carry the other keys of the directory.
  const std::string directory = "K2 Plug-in AntiSpam V11\r\nTeamMessage=" + message +
                                "\r\nSpamBLHost0=h\r\nGetList1URL0=d\r\nGetList2URL0=f\r\nSpamCheckHost=h\r\n";
  double bestDirectory = 1e9;
  std::size_t shown = 0;
  for (int run = 0; run < runs; ++run) {
    start = Clock::now();
    // Parsing and both renderings of the team message are timed together; shown keeps the sizes
    // from the last run.
    const auto server = sparrel::ListServerOf(directory, 0);
    shown = sparrel::TeamMessageBanner(server.teamMessage).size() + sparrel::TeamMessageBoxText(server.teamMessage).size();
    bestDirectory = std::min(bestDirectory, MsSince(start));
  }
  std::printf("service directory with a %zu-byte team message (banner and box text, %zu bytes): best %.2f ms "
              "over %d runs\n",
              message.size(), shown, bestDirectory, runs);
  // The scratch folder with the data and diff files is removed at exit.
  std::filesystem::remove_all(folder);
  return 0;
}
