/*
 * Turns the plug-in folder's data file into the base address list, then merges the diff file into
 * the master list held behind the block-list lock. Both builds pass RefusedBuild's checks,
 * unscramble the bytes with the store's key, decode them and report the new count through the
 * store's callback. MergeDiff merges into store.baseList as BuildBaseList last left it. It
 * consults the data stamp, which ties an epoch to a size-and-hash fingerprint of the data file,
 * and drops a diff from another epoch.
 */
#include "plugin/listsvc/block_list_build.hpp"

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {
namespace {

void ShowCount(const BlockListStore& store, std::size_t count) {
  if (store.showCount) store.showCount(count);
}

// Decompression problems are logged by kind; the addresses decoded before
// them are kept.
void LogDecompression(const Bunzip2Result& result, std::size_t streamSize) {
  using Status = Bunzip2Result::Status;
  const std::string where = std::to_string(streamSize) + ":" + std::to_string(result.position);
  switch (result.status) {
    case Status::Ok: break;
    case Status::DataError: Log(" [ListCreate]Dec Error in " + std::to_string(result.position)); break;
    case Status::Truncated: Log(" [ListCreate]MemoryReadError(2) " + where); break;
    case Status::TooLarge: Log(" [ListCreate]MemoryReadError(3) " + where); break;
  }
}

// Size and FNV-1a hash of a file's bytes: enough to tell two list files
// apart, cheap beside decoding one.
std::string Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  // Each byte is XORed in before the multiply, the FNV-1a order; the product wraps modulo 2^64
  // through unsigned arithmetic.
  for (const unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
  std::string hex(16, '0');
  // Each step writes the low nibble into the next digit from the right and shifts right by 4. The
  // 16 digits therefore come out most significant first and zero-padded.
  for (auto digit = hex.rbegin(); digit != hex.rend(); ++digit, hash >>= 4) *digit = "0123456789abcdef"[hash & 15];
  return std::to_string(bytes.size()) + ":" + hex;
}

}  // namespace

std::string DataStampOf(std::uint32_t epoch, std::string_view dataFile) {
  // A stamp reads epoch:size:hash, for example "7:1024:" followed by 16 hex digits. DataFileEpoch
  // splits only at the first colon.
  return std::to_string(epoch) + ":" + Fingerprint(dataFile);
}

bool WriteDataStamp(const std::string& folder, std::uint32_t epoch, std::string_view dataFile) {
  return platform::WriteProfileValue(folder + kSettingsFile, "Set", kDataStampKey, DataStampOf(epoch, dataFile));
}

std::optional<std::uint32_t> DataFileEpoch(const std::string& folder) {
  const std::string stamp = platform::ReadProfileValue(folder + kSettingsFile, "Set", kDataStampKey, "");
  const auto colon = stamp.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const auto epoch = TryInteger(stamp.substr(0, colon));
  // Rejects negatives and values beyond 32 bits before the cast, so a damaged stamp cannot wrap
  // into a valid-looking epoch.
  if (!epoch || *epoch < 0 || *epoch > 0xFFFFFFFFll) return std::nullopt;
  const auto data = platform::ReadFile(folder + kDataFile);
  // The stamp is recomputed from the current file and must match exactly, so a data file replaced
  // or altered after the stamp was written yields no epoch.
  if (!data || stamp != DataStampOf(static_cast<std::uint32_t>(*epoch), *data)) return std::nullopt;
  return static_cast<std::uint32_t>(*epoch);
}

namespace {

// The start both builds share, logged under `tag`: 1 while the master list
// is busy, 2 without their file, nothing when they can go on.
std::optional<int> RefusedBuild(const BlockListStore& store, const std::string& tag, const std::string& path) {
  Log(" [" + tag + "]Start");
  // The lock is checked before the file, so a held lock answers 1 even when the file is also
  // missing.
  if (store.lock.Held()) {
    Log(" [" + tag + "]Busy...");
    return 1;
  }
  if (!platform::FileExists(path)) {
    Log(" [" + tag + "]Data File Not Found! is Exit...");
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int BuildBaseList(const BlockListStore& store, const DecodePump& yield) {
  const std::string path = store.folder + kDataFile;
  if (const auto refused = RefusedBuild(store, "ListCreate", path)) return *refused;
  auto bytes = platform::ReadFile(path);
  // An unreadable file is not an error here: the build continues on empty bytes and still answers
  // 0.
  if (!bytes) {
    Log(" [ListCreate]MemoryReadError(1) 0:0");
    bytes.emplace();
  }
  Log(" [ListCreate]Data Loaded OK");
  Unscramble(*bytes, store.key, yield);
  const auto words = Bunzip2(*bytes, store.maxListBytes);
  LogDecompression(words, bytes->size());
  Log(" [ListCreate]Data Analysis OK");
  store.baseList = DecodeDeltaWords(words.data, yield);
  const std::size_t count = store.baseList.size();
  ShowCount(store, count);
  Log(" [ListCreate]List OK is " + std::to_string(count));
  Log(" [ListCreate]End");
  return 0;
}

long long ReadDiffEpoch(const std::string& folder, const ScrambleKey& key) {
  const std::string path = folder + kDiffFile;
  if (!platform::FileExists(path)) {
    Log(" [DiffEpoch]Start");
    Log(" [ListEpoch]Data File Not Found! is Exit...");
    return 2;
  }
  return ReadDiffEpochOf(platform::ReadFile(path).value_or(""), key);
}

long long ReadDiffEpochOf(std::string_view diffFile, const ScrambleKey& key) {
  Log(" [DiffEpoch]Start");
  // A file too short to hold an epoch counts as epoch 0: never newer than ours.
  const long long epoch = DiffEpochOf(diffFile, key).value_or(0);
  Log(" [DiffEpoch]Epoch to " + std::to_string(epoch));
  Log(" [DiffEpoch]End");
  return epoch;
}

int MergeDiff(const BlockListStore& store, const DecodePump& yield) {
  const std::string path = store.folder + kDiffFile;
  if (const auto refused = RefusedBuild(store, "ListDiff", path)) return *refused;
  std::string bytes = platform::ReadFile(path).value_or("");
  Unscramble(bytes, store.key, yield);
  Log(" [ListDiff]Data Loaded OK");
  BlockListDiff diff = DecodeDiff(bytes, yield);
  // Only a known data epoch that differs drops the diff; an unknown or unmatched stamp keeps it.
  if (const auto dataEpoch = DataFileEpoch(store.folder); dataEpoch && *dataEpoch != diff.epoch) {
    Log(" [ListDiff]Diff Epoch " + std::to_string(diff.epoch) + " is not Data Epoch " + std::to_string(*dataEpoch) +
        " Skip...");
    diff = BlockListDiff{};
  }
  // The lock is taken only after decoding, so the master list is held just for the merge. A failed
  // take answers 3 with nothing changed.
  try {
    store.lock.Take(1);
  } catch (const platform::LockError&) {
    Log(" [ListDiff]Data Already Locked Exit...");
    return 3;
  }
  {
    // The local guard releases the lock when the block ends, including when Replace or the count
    // callback throws.
    struct Release {
      BlockListLock& lock;
      ~Release() { lock.Release(); }
    } release{store.lock};
    Log(" [ListDiff]Data MemoryLoad Start");
    if (diff.endedAdditions) Log(" [ListDiff]Diff Find...");
    Log(" [ListDiff]Data MemoryLoad2 Start");
    Log(" [ListDiff]Data MemoryLoad3 Start");
    store.lock.Replace(MergedList(store.baseList, diff));
    const std::size_t count = store.lock.Count();
    ShowCount(store, count);
    Log(" [ListDiff]New List is " + std::to_string(count));
  }
  Log(" [ListDiff]End");
  return 0;
}

}  // namespace sparrel
