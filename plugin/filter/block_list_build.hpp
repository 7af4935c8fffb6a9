// Building the block-list tables from the files in the plug-in folder:
// "Sparrel.dat" becomes the base list, the base list with "Sparrel.dif"
// becomes the master list (under its lock). Every step logs as it goes; a
// damaged file ends its decoding with what was read so far.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/filter/block_list_codec.hpp"
#include "plugin/core/block_list_lock.hpp"

namespace sparrel {

inline constexpr const char* kDataFile = "Sparrel.dat";
inline constexpr const char* kDiffFile = "Sparrel.dif";

// The tables and files the build works on.
struct BlockListStore {
  std::string folder;  // the plug-in folder, ending in the separator
  BlockListLock& lock;
  std::vector<std::uint32_t>& baseList;
  // Shows the number of addresses in the settings dialog ("現在の登録IP数:").
  std::function<void(std::size_t)> showCount;
  const ScrambleKey& key = ListScrambleKey();
  // Largest decompressed data file accepted.
  std::size_t maxListBytes = kMaxListBytes;
};

// 0 built, 1 the master list is busy (its lock is held), 2 no data file.
int BuildBaseList(const BlockListStore& store, const DecodePump& yield = {});
// The epoch of "Sparrel.dif", or 2 when there is no diff file.
long long ReadDiffEpoch(const std::string& folder, const ScrambleKey& key = ListScrambleKey());
// 0 merged, 1 busy, 2 no diff file, 3 the lock was not obtained.
int MergeDiff(const BlockListStore& store, const DecodePump& yield = {});

}  // namespace sparrel
