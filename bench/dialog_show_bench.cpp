// Opening the settings dialog on a large installation: 1,000,000 entries in
// each token database, white lists of 10,000 rows each, the rejected-domain
// list loaded. Every show reads "Sparrel.ini" again, checks the white-list
// files, reads the TLD ticks and fills every page; the figures are the mean
// and the slowest wall time of a show (and its cancel) over the runs, and
// the mean processor time (steadier on a busy machine).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/files.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/ui/plugin_forms.hpp"
#include "tests/support/plugin_environment.hpp"

namespace {

void FillDatabase(sparrel::TD2WordList& db, int entries, char tag) {
  db.Clear();
  db.BeginUpdate();
  for (int i = 0; i < entries; ++i) db.Add(std::string(1, tag) + std::to_string(i), 1, 0);
  db.EndUpdate();
}

std::string WhiteListText(const char* format, int rows) {
  std::string text;
  char line[64];
  for (int i = 0; i < rows; ++i) {
    std::snprintf(line, sizeof line, format, i / 256 % 256, i % 256);
    text += line;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  sparrel::test::PluginEnvironment env;
  const std::string folder = env.PluginFolder();
  platform::WriteFileAtomic(folder + "Sparrel.ini",
                            "[Set]\r\nRandomID=0123456789abcdef0123456789abcdef\r\nFirstBoot=No\r\nSpamMailCount=5000\r\n"
                            "WhiteMailCount=5000\r\n[Proxy]\r\nUse=On\r\nAddress=proxy.test\r\nPort=8080\r\n");
  platform::WriteFileAtomic(folder + "Sparrel.whi", WhiteListText("\"user%d.%d@example.test\"\r\n", 10000));
  platform::WriteFileAtomic(folder + "Sparrel.wh2", WhiteListText("\"10.1.%d.%d\"\r\n", 10000));
  auto& classifier = sparrel::Classifier();
  FillDatabase(classifier.spamTokenDb, 1000000, 's');
  FillDatabase(classifier.cleanTokenDb, 1000000, 'c');
  sparrel::ShowSpamCounters();
  sparrel::ShowCleanCounters();
  sparrel::LoadRejectedTldList();
  sparrel::LoadWhiteListOnStart(sparrel::WhiteListKind::Mail);
  sparrel::LoadWhiteListOnStart(sparrel::WhiteListKind::Ip);

  auto& dialog = sparrel::SettingsModel();
  double total = 0, slowest = 0;
  const std::clock_t cpuStart = std::clock();
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    dialog.Show();
    dialog.Cancel();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    total += ms;
    slowest = std::max(slowest, ms);
  }
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / runs;
  std::printf("settings dialog show + cancel, 1,000,000-entry databases: mean %.2f ms, slowest %.2f ms, "
              "processor %.2f ms (%d runs)\n",
              total / runs, slowest, cpuMs, runs);
  return 0;
}
