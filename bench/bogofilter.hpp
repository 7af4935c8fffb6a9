// The reference classifier of the benchmarks: bogofilter, run on the same
// labelled messages in the same run, as a whole process (bulk mode).
#pragma once
#include <string>
#include <vector>

namespace sparrel::bench {

struct Labeled {
  std::string path;
  bool spam;
  std::string group;
};

// Wrong verdicts over a set of labelled messages.
struct Verdicts {
  int hamAtOrAbove = 0, spamBelow = 0, ham = 0, spam = 0;
  void Count(bool isSpamMail, bool judgedSpam) {
    (isSpamMail ? spam : ham)++;
    if (!isSpamMail && judgedSpam) hamAtOrAbove++;
    if (isSpamMail && !judgedSpam) spamBelow++;
  }
};

// The first half (by file name) of easy-ham-1 and spam-1 to learn, their
// second halves to classify.
struct CorpusSplit {
  std::vector<Labeled> train, test;
};
CorpusSplit SplitCorpus(const std::string& corpus);

struct BogofilterResult {
  double learnSeconds = 0, learnCpu = 0;        // both training sets
  double classifySeconds = 0, classifyCpu = 0;  // the fastest of `repeat` runs
  Verdicts verdicts;
};

// Trains a fresh bogofilter database in `workFolder` (ends in '/') and
// classifies `test` `repeat` times.
BogofilterResult RunBogofilter(const std::vector<Labeled>& train, const std::vector<Labeled>& test,
                               const std::string& workFolder, int repeat);

}  // namespace sparrel::bench
