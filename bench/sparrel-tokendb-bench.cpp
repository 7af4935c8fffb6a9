// sparrel-tokendb-bench [ENTRIES]: the token database at 1,000,000 entries.
//   - loading a database file (target < 150 ms),
//   - memory per entry, index included (target <= 48 bytes),
//   - Find, and the per-message cost of analysing and scoring a mail with
//     databases of 10,000 and of 1,000,000 entries (target: within 1.5x).
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/bayes/scoring.hpp"
#include "plugin/core/process_state.hpp"

using namespace sparrel;
using namespace sparrel::bench;

namespace {

std::string RandomWord(std::mt19937& rng) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string w(3 + rng() % 14, 'a');
  for (auto& c : w) c = letters[rng() % 52];
  return w;
}

// Vocabulary words (the mails' words) spread among random fillers.
void Fill(TD2WordList& db, int entries, const std::vector<std::string>& vocabulary, std::mt19937& rng) {
  db.Clear();
  db.BeginUpdate();
  const int step = std::max(1, entries / static_cast<int>(vocabulary.size()));
  std::size_t v = 0;
  for (int i = 0; i < entries; ++i) {
    if (i % step == 0 && v < vocabulary.size())
      db.Add(vocabulary[v++], static_cast<std::uint16_t>(1 + rng() % 20), 0);
    else
      db.Add(RandomWord(rng) + "_" + std::to_string(i % 97), 1, 0);
  }
  db.EndUpdate();
}

double PerMessageMicros(const std::vector<std::string>& mails, int rounds) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Clock::now();
    for (const auto& m : mails) {
      RegisterTokens(false, m, false, false);
      ScoreCurrentTokens();
    }
    best = std::min(best, Seconds(t0) * 1e6 / static_cast<double>(mails.size()));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks always from mmap, so freed arrays leave the resident set and
  // the resident-memory figure below measures one database alone.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const int entries = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  TempFolder work("sparrel-tokendb-bench");
  PrepareClassifier(work.path);
  std::mt19937 rng(12345);

  // 1. Build, save and load a database of `entries` entries.
  {
    TD2WordList db;
    for (int i = 0; i < entries; ++i) db.Add(RandomWord(rng) + std::to_string(i), 1, 0);
    db.SaveToFile(work.path + "big.spm");
    std::printf("built %d entries by Add: %.2f bytes/entry held (array %d capacity + index)\n", entries,
                static_cast<double>(db.MemoryBytes()) / entries, db.GetCapacity());
  }
  double bestLoad = 1e30;
  for (int r = 0; r < 5; ++r) {
    TD2WordList db;
    const auto t0 = Clock::now();
    db.LoadFromFile(work.path + "big.spm");
    bestLoad = std::min(bestLoad, Seconds(t0) * 1000);
  }
  std::printf("LoadFromFile of %d entries (%d bytes): best of 5 %.1f ms (target < 150 ms)\n", entries, entries * 27,
              bestLoad);

  // 2. Memory per entry, index included: counted and as resident memory.
  {
    const std::size_t before = ResidentBytes();
    auto* db = new TD2WordList;
    db->LoadFromFile(work.path + "big.spm");
    const std::size_t after = ResidentBytes();
    std::printf("memory after load: %.2f bytes/entry counted, %.2f bytes/entry resident (target <= 48)\n",
                static_cast<double>(db->MemoryBytes()) / entries, static_cast<double>(after - before) / entries);
    // One more Add: the loaded array already has the room the growth rule
    // gives, so it is not copied again.
    db->Add("one-more", 1, 0);
    std::printf("after one more Add (capacity %d): %.2f bytes/entry counted\n", db->GetCapacity(),
                static_cast<double>(db->MemoryBytes()) / db->GetCount());
    // Find: hits and misses.
    std::vector<std::string> probes;
    for (int i = 0; i < 200000; ++i) probes.emplace_back(db->Get(static_cast<int>(rng() % entries)).Word());
    for (int i = 0; i < 200000; ++i) probes.push_back(RandomWord(rng) + "#");
    std::shuffle(probes.begin(), probes.end(), rng);
    const auto t0 = Clock::now();
    int found = 0, index = 0;
    for (const auto& p : probes) found += db->Find(p, index);
    std::printf("Find at %d entries: %.1f ns per lookup (%d of %zu found)\n", entries,
                Seconds(t0) * 1e9 / static_cast<double>(probes.size()), found, probes.size());
    delete db;
  }

  // 3. Per-message cost with 10,000 and with `entries` entries in both databases.
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 5000; ++i) vocabulary.push_back(RandomWord(rng));
  std::vector<std::string> mails;
  for (int m = 0; m < 300; ++m) {
    std::string body;
    for (int line = 0; line < 30; ++line) {
      for (int w = 0; w < 10; ++w) body += vocabulary[rng() % vocabulary.size()] + (w % 3 == 2 ? ". " : " ");
      body += "\r\n";
    }
    mails.push_back("From: s" + std::to_string(m) + "@bench.example\r\nSubject: bench mail " + std::to_string(m) +
                    "\r\nX-Mailer: bench\r\n\r\n" + body);
  }
  auto& s = State().settings;
  s.spamMailCount = 1000;
  s.whiteMailCount = 1000;
  double micros[2] = {};
  const int sizes[2] = {10'000, entries};
  for (int k = 0; k < 2; ++k) {
    Fill(Classifier().spamTokenDb, sizes[k], vocabulary, rng);
    Fill(Classifier().cleanTokenDb, sizes[k], vocabulary, rng);
    s.bayes.mode = "PG";
    micros[k] = PerMessageMicros(mails, 3);
    std::printf("per message (analyse + PG score) with %d entries in each database: %.1f us\n", sizes[k], micros[k]);
  }
  std::printf("cost ratio %d / 10000 entries: %.2fx (target <= 1.5x)\n", entries, micros[1] / micros[0]);
  return 0;
}
