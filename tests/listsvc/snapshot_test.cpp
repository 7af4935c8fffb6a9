#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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
  BlockListSnapshot snapshot;
  snapshot.Assign(entries);
  EXPECT_EQ(snapshot.Count(), entries.size());
  std::vector<std::uint32_t> probes = entries;
  for (int i = 0; i < 5000; ++i) probes.push_back(random() & 0x0007FFFF);
  for (std::uint32_t edge : {2u, 0xFFFFFFFEu, 0x7FFFFFFFu, 0x00040000u}) probes.push_back(edge);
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

}  // namespace
}  // namespace sparrel
