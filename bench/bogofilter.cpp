/*
 * Runs bogofilter as a separate process against the same messages the classifier benchmarks use.
 * SplitCorpus divides each of the two groups by position into training and test halves.
 * RunBogofilter writes the file lists, trains a new database with ham and then spam, classifies
 * the test list repeatedly, and reads one verdict per output line back in test order. Timings come
 * from the wall clock and from the CPU time of waited-for children.
 */
#include "bench/bogofilter.hpp"

#include <algorithm>
#include <cstdio>

#include "bench/bench_common.hpp"
#include "platform/files.hpp"

namespace sparrel::bench {
namespace {

// Writes the file names, one per line, for bogofilter's streaming bulk mode
// (-b reads them from standard input; a command line would be too long).
std::string ListFile(const std::string& folder, const char* name, const std::vector<Labeled>& mails) {
  std::string text;
  for (const auto& m : mails) text += m.path + "\n";
  const std::string path = folder + name;
  platform::WriteFileAtomic(path, text);
  // Quoted for the shell, since the path is used as a redirection source.
  return "'" + path + "'";
}

// Runs a shell command, returning its standard output, the wall time and
// the CPU time of the command (the shell included).
std::string RunTimed(const std::string& cmd, double& seconds, double& cpu) {
  // The children's CPU time only grows once pclose has waited for the command, so the difference
  // covers the shell and bogofilter together.
  const double c0 = CpuSeconds(true);
  const auto t0 = Clock::now();
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  seconds = Seconds(t0);
  cpu = CpuSeconds(true) - c0;
  return out;
}

}  // namespace

CorpusSplit SplitCorpus(const std::string& corpus) {
  CorpusSplit split;
  for (const auto& [group, spam] : {std::pair{"easy-ham-1", false}, std::pair{"spam-1", true}}) {
    const auto mails = LoadGroup(corpus, group);
    // Integer halving puts the extra mail of an odd group into the test set: of 5 mails, indexes 0
    // and 1 train and 2 to 4 are tested.
    for (std::size_t i = 0; i < mails.size(); ++i)
      (i < mails.size() / 2 ? split.train : split.test).push_back({mails[i].path, spam, group});
  }
  return split;
}

BogofilterResult RunBogofilter(const std::vector<Labeled>& train, const std::vector<Labeled>& test,
                               const std::string& workFolder, int repeat) {
  BogofilterResult r;
  std::vector<Labeled> trainHam, trainSpam;
  for (const auto& m : train) (m.spam ? trainSpam : trainHam).push_back(m);
  const std::string dir = workFolder + "bogofilter";
  platform::CreateFolders(dir);
  const std::string hamList = ListFile(workFolder, "ham.list", trainHam);
  const std::string spamList = ListFile(workFolder, "spam.list", trainSpam);
  const std::string testList = ListFile(workFolder, "test.list", test);
  double ham = 0, spam = 0, hamCpu = 0, spamCpu = 0;
  RunTimed("bogofilter -d '" + dir + "' -n -b < " + hamList, ham, hamCpu);
  RunTimed("bogofilter -d '" + dir + "' -s -b < " + spamList, spam, spamCpu);
  r.learnSeconds = ham + spam;
  r.learnCpu = hamCpu + spamCpu;
  std::string out;
  for (int run = 0; run < repeat; ++run) {
    double wall = 0, cpu = 0;
    out = RunTimed("bogofilter -d '" + dir + "' -t -b < " + testList, wall, cpu);
    // Wall and CPU minima are taken separately; the verdicts come from the last run's output.
    r.classifySeconds = run == 0 ? wall : std::min(r.classifySeconds, wall);
    r.classifyCpu = run == 0 ? cpu : std::min(r.classifyCpu, cpu);
  }
  std::size_t i = 0;
  // bogofilter prints one line per listed file in list order, and a line starting with S counts as
  // a spam verdict; if the output runs out early, the remaining test mails are not counted.
  for (std::size_t p = 0; p < out.size() && i < test.size(); ++i) {
    r.verdicts.Count(test[i].spam, out[p] == 'S');
    p = out.find('\n', p);
    if (p == std::string::npos) break;
    ++p;
  }
  return r;
}

}  // namespace sparrel::bench
