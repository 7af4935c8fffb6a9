// sparrel-maintenance-bench [ENTRIES] [RUNS]: the token database maintenance
// at 1,000,000 entries (target: each well under 2 s).
//   - import of an exchange file of ENTRIES entries into a spam database of
//     ENTRIES/4 entries that it shares a quarter of its words with: read and
//     decompress, the merge, and the whole operation (saves included);
//   - compaction of a database of ENTRIES entries learned on two dates: the
//     whole operation (walk, save, reload).
// Prints the best of RUNS (default 3), wall and processor time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/bench_common.hpp"
#include "platform/files.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/maintenance.hpp"
#include "plugin/bayes/token_maintenance.hpp"
#include "plugin/core/process_state.hpp"

using namespace sparrel;
using namespace sparrel::bench;

namespace {

// The dialog of a user who answers "Yes" and picks the bench's file.
class YesView final : public MaintenanceView {
 public:
  std::string file;
  int messages = 0, errors = 0;
  bool Ask(const std::string&, const std::string&) override { return true; }
  void Inform(const std::string&) override { ++messages; }
  void ShowError(const std::string& text) override {
    ++errors;
    std::fprintf(stderr, "error: %s\n", text.c_str());
  }
  void SetDatabaseButtonsEnabled(bool) override {}
  void ShowProgress(int) override {}
  void SetProgress(int) override {}
  void HideProgress() override {}
  void ShowCounters() override {}
  std::optional<std::string> ChooseOpenFile(const std::string&, const std::string&, const std::string&) override {
    return file;
  }
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&, const std::string&,
                                            const std::string&) override {
    return file;
  }
};

// Word i: a few random letters (as the tokenizer's words vary, so the file
// compresses as a real one does) and the number that makes it unique.
std::string WordOf(int i) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::mt19937 rng(static_cast<unsigned>(i));
  std::string w(2 + rng() % 10, 'a');
  for (auto& c : w) c = letters[rng() % 52];
  return w + std::to_string(i);
}

// Entries `from` to `to` (exclusive), every other one dated `otherDate` when one is given.
std::string Entries(int from, int to, std::uint16_t count, std::int32_t date, std::int32_t otherDate = 0) {
  TD2WordList db;
  db.BeginUpdate();
  for (int i = from; i < to; ++i) db.Add(WordOf(i), count, otherDate != 0 && i % 2 ? otherDate : date);
  db.EndUpdate();
  return {reinterpret_cast<const char*>(db.Data()), static_cast<std::size_t>(db.GetCount()) * kEntryBytes};
}

struct Timing {
  double wall = 1e30, cpu = 1e30;
  void Take(Clock::time_point t0, double cpu0) {
    wall = std::min(wall, Seconds(t0));
    cpu = std::min(cpu, CpuSeconds() - cpu0);
  }
};

template <typename Work>
void Measure(Timing& timing, Work&& work) {
  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  work();
  timing.Take(t0, cpu0);
}

void Print(const char* what, const Timing& t) {
  std::printf("%-52s best %7.1f ms wall, %7.1f ms processor\n", what, t.wall * 1000, t.cpu * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  TempFolder work("sparrel-maintenance-bench");
  PrepareClassifier(work.path);
  auto& db = Classifier().spamTokenDb;
  auto& settings = State().settings;
  const std::string spm = work.path + kSpamDbFile;
  const std::int32_t may = DosDateTime(2026, 5, 1, 10, 0, 0), june = DosDateTime(2026, 6, 1, 10, 0, 0);

  // Import: the installation holds words 0 .. N/4; the file brings words
  // 0 .. N with higher counts, so a quarter rise and three quarters are new.
  const std::string mine = Entries(0, entries / 4, 1, may);
  YesView view;
  view.file = work.path + "theirs.std";
  platform::WriteFileAtomic(view.file, *ExchangeFileOf(Entries(0, entries, 3, june)));
  std::printf("exchange file: %d entries, %llu bytes compressed; database %d entries\n", entries,
              static_cast<unsigned long long>(platform::FileSize(view.file).value_or(0)), entries / 4);
  Timing read, merge, import;
  for (int r = 0; r < runs; ++r) {
    ExchangeFileRead file;
    Measure(read, [&] { file = ReadExchangeFile(view.file); });
    db.LoadFromBytes(mine, "mine");
    Measure(merge, [&] { MergeExchangeEntries(db, file.entries); });
    db.LoadFromBytes(mine, "mine");
    platform::WriteFileAtomic(spm, mine);
    settings.spamMailCount = 100;
    Measure(import, [&] { ImportSpamDatabase(view); });
  }
  std::printf("after the import: %d entries, SpamMailCount %lld\n", db.GetCount(), settings.spamMailCount);
  Print("read and decompress the exchange file", read);
  Print("merge into the database", merge);
  Print("whole import (target well under 2 s)", import);

  // Compaction: every other entry learned a month earlier.
  const std::string dated = Entries(0, entries, 1, may, june);
  Timing compact;
  for (int r = 0; r < runs; ++r) {
    db.LoadFromBytes(dated, "dated");
    platform::WriteFileAtomic(spm, dated);
    settings.spamMailCount = 1000;
    Measure(compact, [&] { CompactDatabase(TokenDatabase::Spam, view); });
  }
  std::printf("after the compaction: %d entries, SpamMailCount %lld\n", db.GetCount(), settings.spamMailCount);
  Print("whole compaction (target well under 2 s)", compact);
  return view.errors == 0 ? 0 : 1;
}
