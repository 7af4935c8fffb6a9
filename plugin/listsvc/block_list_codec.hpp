// The two files of the IP block list as the list server ships them.
//
// Both are scrambled byte by byte with the 16-byte ListScrambleKey: stored
// byte s[k] becomes plain byte p[k] = s[k] - s[k-1] - key[k mod 16] (mod 256,
// s[-1] = 0; the previous *stored* byte, so every byte depends on the one
// before it).
//
// "Sparrel.dat", unscrambled, is a bzip2 stream of 32-bit words, most
// significant byte first: the first address, then deltas, each added
// (mod 2^32) to the previous address to give the next one.
//
// "Sparrel.dif", unscrambled (not compressed): the epoch (the version of the
// data file the diff belongs to), the first added address, deltas of the
// added addresses ended by a 0 word, the first removed address and the deltas
// of the removed addresses to the end of the file. A trailing part of fewer
// than four bytes is ignored everywhere.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/core/bzip2.hpp"

namespace sparrel {

using ScrambleKey = std::array<std::uint8_t, 16>;

// 32 hexadecimal digits; raises std::invalid_argument otherwise.
ScrambleKey ParseScrambleKey(std::string_view hex);
// The build's key (SPARREL_LIST_SCRAMBLE_KEY); the list server uses the same.
const ScrambleKey& ListScrambleKey();

// Lets the mail client process its messages during a long decode; called
// every few thousand bytes or words. Empty: no yielding.
using DecodePump = std::function<void()>;

// Undoes the scrambling in place.
void Unscramble(std::string& bytes, const ScrambleKey& key, const DecodePump& yield = {});


// Largest decompressed data file accepted: 16,777,216 addresses, far above
// any real list.
inline constexpr std::size_t kMaxListBytes = std::size_t{4} << 24;

// The addresses of delta-coded words (the data file's content).
std::vector<std::uint32_t> DecodeDeltaWords(std::string_view words, const DecodePump& yield = {});

struct BlockListDiff {
  std::uint32_t epoch = 0;
  std::vector<std::uint32_t> added, removed;
  bool endedAdditions = false;  // a 0 word ended the additions
};
// An unscrambled diff file. A file shorter than one word has epoch 0.
BlockListDiff DecodeDiff(std::string_view plain, const DecodePump& yield = {});

// The epoch of a scrambled diff file: its first four bytes unscrambled, or
// nothing when the file is shorter than that.
std::optional<std::uint32_t> DiffEpochOf(std::string_view scrambled, const ScrambleKey& key);

// The master list: the base list in order, the additions appended in order,
// then for each removed address its first occurrence deleted (if any). Runs
// in one pass: deleting the first occurrence r times in a row is deleting
// the first r occurrences, whatever else is deleted in between.
std::vector<std::uint32_t> MergedList(const std::vector<std::uint32_t>& base, const BlockListDiff& diff);

// A whole scrambled data file decoded, for checking a download before it
// replaces the stored file: the reason it is unusable, or nothing.
std::optional<std::string> CheckDataFile(std::string_view scrambled, const ScrambleKey& key,
                                         std::size_t maxListBytes = kMaxListBytes);

}  // namespace sparrel
