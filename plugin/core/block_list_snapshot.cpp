#include "plugin/core/block_list_snapshot.hpp"

#include <algorithm>

#include "plugin/core/block_list_lock.hpp"

namespace sparrel {
namespace {

constexpr std::size_t kBuckets = 1 << 16;
// A bucket up to this size is searched from end to end and left in any
// order: sorting the tens of thousands of small buckets of a big list cost
// more than the rest of the copy, and a search of a few dozen 16-bit values
// reads less than one cache line pair. Larger buckets are sorted and
// searched by halves.
constexpr std::ptrdiff_t kScannedBucket = 32;

}  // namespace

void BlockListSnapshot::Assign(std::vector<std::uint32_t> entries, std::uint64_t sourceVersion) {
  sourceVersion_ = 0;  // until the copy is whole
  // One counting sort by the upper 16 bits writes the lower halves straight
  // into place; each bucket then holds about a dozen values at a million
  // entries. (A full radix sort by the lower half first scattered twice over
  // the whole list, and a 65,536-way scatter of a million entries is mostly
  // cache misses.)
  start_.assign(kBuckets + 1, 0);
  for (const std::uint32_t v : entries) ++start_[(v >> 16) + 1];
  for (std::size_t b = 1; b <= kBuckets; ++b) start_[b] += start_[b - 1];
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  low_.resize(entries.size());
  for (const std::uint32_t v : entries) low_[next[v >> 16]++] = static_cast<std::uint16_t>(v);
  for (std::size_t b = 0; b < kBuckets; ++b)
    if (start_[b + 1] - start_[b] > kScannedBucket) std::sort(low_.begin() + start_[b], low_.begin() + start_[b + 1]);
  sourceVersion_ = sourceVersion;
}

void BlockListSnapshot::Clear() {
  low_.clear();
  start_.clear();
  sourceVersion_ = 0;
}

bool BlockListSnapshot::IsBlocked(std::uint32_t address) const {
  if (low_.empty()) return false;
  const std::size_t bucket = address >> 16;
  const std::uint16_t low = static_cast<std::uint16_t>(address);
  const std::uint16_t* first = low_.data() + start_[bucket];
  const std::uint16_t* last = low_.data() + start_[bucket + 1];
  if (last - first > kScannedBucket) return std::binary_search(first, last, low);
  bool found = false;
  for (; first != last; ++first) found |= *first == low;  // no early exit: the loop runs in vector steps
  return found;
}

bool TakeSnapshot(BlockListLock& lock, BlockListSnapshot& snapshot) {
  std::vector<std::uint32_t> copy;
  std::uint64_t version = 0;
  try {
    lock.Take(1);
  } catch (const platform::LockError&) {
    return false;
  }
  try {
    version = lock.Version();
    if (version != snapshot.SourceVersion()) copy = lock.Entries();
  } catch (...) {
    lock.Release();
    throw;
  }
  lock.Release();
  if (version != snapshot.SourceVersion()) snapshot.Assign(std::move(copy), version);
  return true;
}

}  // namespace sparrel
