// The incoming filter's private copy of the master block list, taken once
// per retrieval and read without the lock.
//
// IsBlocked is an exact comparison of 32-bit numbers with every entry (no
// network prefixes or ranges; the order of the entries does not matter). To
// make that cheap for a million entries the copy is kept in buckets by the
// upper 16 bits: an index of where each bucket starts, and the lower 16 bits
// of every entry. A lookup reads one index pair and searches the few 16-bit
// values between them (about 15 at a million entries; a large bucket is
// kept sorted).
#pragma once
#include <cstdint>
#include <vector>


namespace sparrel {

class BlockListSnapshot {
 public:
  // Replaces the copy by `entries` (put in buckets here by their upper
  // halves; a large bucket is then sorted in place).
  void Assign(std::vector<std::uint32_t> entries, std::uint64_t sourceVersion = 0);
  void Clear();
  // The master list's version this copy was taken at (0: none known).
  std::uint64_t SourceVersion() const { return sourceVersion_; }
  bool IsBlocked(std::uint32_t address) const;
  std::size_t Count() const { return low_.size(); }
  bool Empty() const { return low_.empty(); }

 private:
  std::vector<std::uint16_t> low_;    // lower 16 bits of the sorted entries
  std::vector<std::uint32_t> start_;  // 65537 offsets into low_, by upper 16 bits
  std::uint64_t sourceVersion_ = 0;
};

class BlockListLock;

// TakeSnapshot: with the lock taken (1 ms time-out) the snapshot becomes a
// copy of the master list and the lock is released; when the lock is busy
// the previous snapshot stays. Answers whether the snapshot is now a copy of
// the master list: a snapshot of the list as it still is stays as it is
// (copying and sorting a million entries at every retrieval would cost more
// than filtering the mail it brings).
bool TakeSnapshot(BlockListLock& lock, BlockListSnapshot& snapshot);

}  // namespace sparrel
