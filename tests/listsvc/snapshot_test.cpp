#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>

#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/block_list_snapshot.hpp"

namespace sparrel {
namespace {

std::string UniqueLockName() { return "SparrelTest" + std::to_string(std::random_device{}()); }

TEST(BlockListSnapshot, LookupAnswersExactlyWhatAComparisonWithEveryEntryAnswers) {
  std::mt19937 random(11);
  std::vector<std::uint32_t> entries;
  for (int i = 0; i < 5000; ++i) entries.push_back(random() & 0x0003FFFF);  // crowded buckets, duplicates
  for (std::uint32_t edge : {0u, 1u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu, 0xFFFF0000u}) entries.push_back(edge);
  // Buckets of a few dozen entries in the order they came, at the size where
  // a bucket starts to be kept sorted and on either side of it.
  const std::pair<std::uint32_t, int> buckets[] = {{0x1234, 5}, {0x5678, 32}, {0x9ABC, 33}, {0xDEF0, 60}};
  for (const auto& [bucket, size] : buckets)
    for (int i = 0; i < size; ++i) entries.push_back(bucket << 16 | (random() & 0xFFFF));
  BlockListSnapshot snapshot;
  snapshot.Assign(entries);
  EXPECT_EQ(snapshot.Count(), entries.size());
  std::vector<std::uint32_t> probes = entries;
  for (int i = 0; i < 5000; ++i) probes.push_back(random() & 0x0007FFFF);
  for (std::uint32_t edge : {2u, 0xFFFFFFFEu, 0x7FFFFFFFu, 0x00040000u}) probes.push_back(edge);
  for (const auto& [bucket, size] : buckets)
    for (int i = 0; i < 2000; ++i) probes.push_back(bucket << 16 | (random() & 0xFFFF));
  for (const auto probe : probes)
    ASSERT_EQ(snapshot.IsBlocked(probe), std::find(entries.begin(), entries.end(), probe) != entries.end()) << probe;

  BlockListSnapshot empty;
  EXPECT_FALSE(empty.IsBlocked(0));
  snapshot.Clear();
  EXPECT_FALSE(snapshot.IsBlocked(1));
}

TEST(BlockListSnapshot, TakenUnderTheLockAndKeptWhenTheLockIsBusy) {
  const std::string name = UniqueLockName();
  BlockListLock lock(name);
  lock.Replace({0xC0000201, 0xC6336407});
  BlockListSnapshot snapshot;
  ASSERT_TRUE(TakeSnapshot(lock, snapshot));
  EXPECT_TRUE(snapshot.IsBlocked(0xC6336407));
  EXPECT_FALSE(lock.Held());

  // Another holder of the named lock (another process, or a refresh in progress).
  BlockListLock other(name);
  other.Take(1);
  lock.Replace({0x0A000001});
  EXPECT_FALSE(TakeSnapshot(lock, snapshot));
  EXPECT_TRUE(snapshot.IsBlocked(0xC0000201));
  EXPECT_FALSE(snapshot.IsBlocked(0x0A000001));
  other.Release();
  ASSERT_TRUE(TakeSnapshot(lock, snapshot));
  EXPECT_TRUE(snapshot.IsBlocked(0x0A000001));
}

// The snapshot of an unchanged list is kept, not copied again; every kind
// of change, and a snapshot of another list, must still be taken anew.
TEST(BlockListSnapshot, EveryChangeToTheMasterListReachesTheNextSnapshot) {
  BlockListLock lock(UniqueLockName());
  BlockListSnapshot snapshot;
  lock.Replace({1, 2, 3});
  ASSERT_TRUE(TakeSnapshot(lock, snapshot));
  ASSERT_TRUE(TakeSnapshot(lock, snapshot));  // unchanged: kept
  EXPECT_EQ(snapshot.Count(), 3u);

  const struct {
    const char* change;
    std::function<void()> apply;
    std::vector<std::uint32_t> blocked, passed;
  } changes[] = {
      {"Add", [&] { lock.Add(4); }, {1, 2, 3, 4}, {}},
      {"Delete", [&] { lock.Delete(0); }, {2, 3, 4}, {1}},
      {"Replace", [&] { lock.Replace({7}); }, {7}, {2, 3, 4}},
      {"Clear", [&] { lock.Clear(); }, {}, {7}},
  };
  for (const auto& c : changes) {
    c.apply();
    ASSERT_TRUE(TakeSnapshot(lock, snapshot)) << c.change;
    for (auto a : c.blocked) EXPECT_TRUE(snapshot.IsBlocked(a)) << c.change << " " << a;
    for (auto a : c.passed) EXPECT_FALSE(snapshot.IsBlocked(a)) << c.change << " " << a;
  }

  BlockListLock otherList(UniqueLockName());
  otherList.Replace({9});
  ASSERT_TRUE(TakeSnapshot(otherList, snapshot));
  EXPECT_TRUE(snapshot.IsBlocked(9));
  snapshot.Clear();  // the shutdown's release: the next snapshot copies again
  ASSERT_TRUE(TakeSnapshot(otherList, snapshot));
  EXPECT_TRUE(snapshot.IsBlocked(9));
}

}  // namespace
}  // namespace sparrel
