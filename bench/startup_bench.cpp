// Start-up and shutdown of the plug-in through the substitute mail client,
// on an empty data folder: the first run (settings prepared) and then normal
// runs with and without the operation log, and with a block list of
// 1,000,000 addresses on disk that the start-up builds. Prints the mean wall
// time of a whole host session per case.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "tools/sparrel-list-server/list_files.hpp"

namespace fs = std::filesystem;

namespace {

double TimeRuns(const std::string& command, int runs) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i)
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "run failed: %s\n", command.c_str());
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / runs;
}

// "Sparrel.dat" of `count` addresses and a "Sparrel.dif" of the same epoch
// with 10,000 changes, as a plug-in has them after its last download.
void WriteBlockList(const fs::path& folder, std::size_t count) {
  std::mt19937 random(2005);
  std::vector<std::uint32_t> base(count), current;
  for (auto& a : base) a = random();
  current.assign(base.begin() + 5000, base.end());
  for (int i = 0; i < 5000; ++i) current.push_back(random());
  const auto& key = sparrel::ListScrambleKey();
  platform::WriteFileAtomic((folder / "Sparrel.dat").string(), sparrel::listserver::BuildDataFile(base, key));
  platform::WriteFileAtomic((folder / "Sparrel.dif").string(), sparrel::listserver::BuildDiffFile(1, base, current, key));
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path bin = fs::path(argv[0]).parent_path();
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  const fs::path data = fs::temp_directory_path() / "sparrel-startup-bench";
  fs::remove_all(data);
  fs::create_directories(data / "PlugIns");
  fs::copy_file(bin / "PlugIns" / "libsparrel.so", data / "PlugIns" / "libsparrel.so");
  const std::string sim = (bin / "kestrix-sim").string() + " --data " + data.string() +
                          " --no-exe-plugins --answer yes --quiet tick 0 >/dev/null 2>&1";
  const std::string bare = (bin / "kestrix-sim").string() + " --data " + data.string() +
                           " --no-exe-plugins --answer yes --quiet list >/dev/null 2>&1";

  const double host = TimeRuns(bare, runs);  // the host alone: loads no plug-in
  const double first = TimeRuns(sim, 1);
  const double normal = TimeRuns(sim, runs);
  std::ofstream(data / "PlugIns" / "Sparrel.ini", std::ios::app) << "[Debug]\r\nLogging=True\r\n";
  const double logging = TimeRuns(sim, runs);
  const std::string ini = (data / "PlugIns" / "Sparrel.ini").string();
  platform::WriteProfileValue(ini, "Debug", "Logging", "False");
  platform::WriteProfileValue(ini, "Set", "DiffTime", "1");
  WriteBlockList(data / "PlugIns", 1000000);
  const double listed = TimeRuns(sim, runs);
  std::printf("host session without plug-in:        %8.2f ms\n", host);
  std::printf("first start (settings prepared):     %8.2f ms\n", first);
  std::printf("start + shutdown, empty data folder: %8.2f ms  (plug-in share %.2f ms)\n", normal, normal - host);
  std::printf("same with the operation log on:      %8.2f ms  (plug-in share %.2f ms)\n", logging, logging - host);
  std::printf("start + shutdown, 1,000,000 listed:  %8.2f ms  (plug-in share %.2f ms)\n", listed, listed - host);
  fs::remove_all(data);
  return 0;
}
