#include "plugin/core/block_list_snapshot.hpp"

#include <algorithm>

#include "plugin/core/block_list_lock.hpp"

namespace sparrel {
namespace {

constexpr std::size_t kBuckets = 1 << 16;

// Counting sort of `from` into `to` by the 16 bits at `shift`; answers the
// start offset of every bucket (kBuckets + 1 values).
std::vector<std::uint32_t> ScatterBy(const std::vector<std::uint32_t>& from, std::vector<std::uint32_t>& to,
                                     int shift) {
  std::vector<std::uint32_t> start(kBuckets + 1, 0);
  for (const std::uint32_t v : from) ++start[((v >> shift) & 0xFFFF) + 1];
  for (std::size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (const std::uint32_t v : from) to[next[(v >> shift) & 0xFFFF]++] = v;
  return start;
}

}  // namespace

void BlockListSnapshot::Assign(std::vector<std::uint32_t> entries) {
  std::vector<std::uint32_t> byLow(entries.size());
  ScatterBy(entries, byLow, 0);
  start_ = ScatterBy(byLow, entries, 16);
  low_.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) low_[i] = static_cast<std::uint16_t>(entries[i]);
}

void BlockListSnapshot::Clear() {
  low_.clear();
  start_.clear();
}

bool BlockListSnapshot::IsBlocked(std::uint32_t address) const {
  if (low_.empty()) return false;
  const std::size_t bucket = address >> 16;
  const std::uint16_t low = static_cast<std::uint16_t>(address);
  const std::uint16_t* first = low_.data() + start_[bucket];
  const std::uint16_t* last = low_.data() + start_[bucket + 1];
  if (last - first > 32) return std::binary_search(first, last, low);
  for (; first != last; ++first)
    if (*first >= low) return *first == low;
  return false;
}

bool TakeSnapshot(BlockListLock& lock, BlockListSnapshot& snapshot) {
  std::vector<std::uint32_t> copy;
  try {
    lock.Take(1);
  } catch (const platform::LockError&) {
    return false;
  }
  try {
    copy = lock.Entries();
  } catch (...) {
    lock.Release();
    throw;
  }
  lock.Release();
  snapshot.Assign(std::move(copy));
  return true;
}

}  // namespace sparrel
