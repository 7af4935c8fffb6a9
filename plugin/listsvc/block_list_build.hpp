// Building the block-list tables from the files in the plug-in folder:
// "Sparrel.dat" becomes the base list, the base list with "Sparrel.dif"
// becomes the master list (under its lock). Every step logs as it goes; a
// damaged file ends its decoding with what was read so far.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/listsvc/block_list_codec.hpp"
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
// The same of a diff file's bytes (epoch 0 when too short), with the same log lines.
long long ReadDiffEpochOf(std::string_view diffFile, const ScrambleKey& key = ListScrambleKey());
// 0 merged, 1 busy, 2 no diff file, 3 the lock was not obtained. A diff of
// another epoch than the data file's (known from its stamp) is left out:
// the master list is the base list alone then.
int MergeDiff(const BlockListStore& store, const DecodePump& yield = {});

// Which list the data file on disk is. The download writes the stamp, the
// epoch and a fingerprint of the new data file, into [Set] "DataStamp" of
// "Sparrel.ini" before it replaces "Sparrel.dat", and saves the new diff
// only after that. However a kill interrupts the three saves, a diff that
// does not belong to the data file beside it is recognised: the stamp
// matches the data file and names another epoch. A stamp that does not match
// the data file (the kill came before the data file was replaced) says
// nothing, and the files stand as they were.
inline constexpr const char* kDataStampKey = "DataStamp";
std::string DataStampOf(std::uint32_t epoch, std::string_view dataFile);
bool WriteDataStamp(const std::string& folder, std::uint32_t epoch, std::string_view dataFile);
// The epoch of the data file in `folder` by its stamp; nothing when unknown.
std::optional<std::uint32_t> DataFileEpoch(const std::string& folder);

}  // namespace sparrel
