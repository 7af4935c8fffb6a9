// The block-list files as the list server writes them and the plug-in reads
// them: every list, every diff comes back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "plugin/listsvc/block_list_codec.hpp"
#include "tools/sparrel-list-server/list_files.hpp"

namespace sparrel {
namespace {

using listserver::BuildDataFile;
using listserver::BuildDiffFile;
using Addresses = std::vector<std::uint32_t>;

// Both sides use one fixed key; the server's Scramble and the client's Unscramble only have to
// agree on it.
const ScrambleKey kKey = ParseScrambleKey("00112233445566778899aabbccddeeff");

Addresses Sorted(Addresses a) {
  std::sort(a.begin(), a.end());
  return a;
}

// The file is taken by value because Unscramble works in place; the steps then match the client's:
// bunzip2 within kMaxListBytes, then delta words to addresses.
Addresses DecodeData(std::string file) {
  Unscramble(file, kKey);
  const auto words = Bunzip2(file, kMaxListBytes);
  EXPECT_EQ(words.status, Bunzip2Result::Status::Ok);
  return DecodeDeltaWords(words.data);
}

// Diff files are scrambled but not compressed, so there is no Bunzip2 step.
BlockListDiff DecodeDiffFile(std::string file) {
  Unscramble(file, kKey);
  return DecodeDiff(file);
}

TEST(BlockListFiles, UnscramblingSubtractsThePreviousStoredByteAndTheKey) {
  std::string stored("\x10\x20\xff", 3);
  Unscramble(stored, kKey);
  // p0 = 0x10 - 0 - 0x00, p1 = 0x20 - 0x10 - 0x11, p2 = 0xff - 0x20 - 0x22 (mod 256)
  EXPECT_EQ(stored, std::string("\x10\xff\xbd", 3));
  // A zero byte, high bytes and more bytes than the key cover the chaining through previous bytes
  // and the reuse of the key.
  std::string round = std::string("any bytes ") + '\0' + "\x80\xff at all, longer than one key";
  const std::string original = round;
  listserver::Scramble(round, kKey);
  EXPECT_NE(round, original);
  Unscramble(round, kKey);
  EXPECT_EQ(round, original);
}

TEST(BlockListFiles, DataFileRoundTrip) {
  // Decoding gives the list sorted, and a doubled address comes back as a delta of 0, so it
  // survives.
  const std::vector<Addresses> lists = {
      {},
      {0xC0000201},
      {0xC0000201, 0xC0000201, 0x01000000},            // a doubled address stays doubled
      {0xFFFFFFFF, 0x00000001, 0x80000000, 0xC6336407},  // deltas wrap around
  };
  for (const auto& list : lists) EXPECT_EQ(DecodeData(BuildDataFile(list, kKey)), Sorted(list));

  // Seed 7 keeps the 50000 random addresses the same from run to run.
  std::mt19937 random(7);
  Addresses big(50000);
  for (auto& a : big) a = random();
  EXPECT_EQ(DecodeData(BuildDataFile(big, kKey)), Sorted(big));
}

TEST(BlockListFiles, DataOfFourNBytesGivesNAddressesAndATrailingPartIsIgnored) {
  // The words are big-endian: 0x0A000001 as it is, plus 2 gives 0x0A000003, plus 0xFF gives
  // 0x0A000102; the last two bytes make no whole word and are dropped.
  const std::string words("\x0a\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\xff\xee\xdd", 14);
  EXPECT_EQ(DecodeDeltaWords(words), (Addresses{0x0A000001, 0x0A000003, 0x0A000102}));
}

TEST(BlockListFiles, DiffRoundTrip) {
  struct Case {
    const char* name;
    Addresses base, current;
  };
  const std::vector<Case> cases = {
      {"additions only", {10, 20, 30}, {10, 20, 30, 25, 40}},
      {"removals only", {10, 20, 30}, {10}},
      {"both", {10, 20, 30, 0xFFFFFFF0}, {20, 0xFFFFFFF0, 5, 0xFFFFFFFE}},
      {"a doubled address loses one occurrence", {7, 9, 7, 11}, {7, 9, 11}},
      {"a doubled address loses both", {7, 9, 7}, {9}},
      {"an address added twice", {1, 2}, {1, 2, 50, 50, 50}},
      {"no change", {1, 2, 3}, {3, 2, 1}},
      {"empty to empty", {}, {}},
      {"everything new", {}, {4, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto diff = DecodeDiffFile(BuildDiffFile(123456, c.base, c.current, kKey));
    EXPECT_EQ(diff.epoch, 123456u);
    // The base is read back through a data file, the form the client holds it in; merge order does
    // not matter, so both sides are sorted.
    const Addresses base = DecodeData(BuildDataFile(c.base, kKey));
    EXPECT_EQ(Sorted(MergedList(base, diff)), Sorted(c.current));
  }
}

TEST(BlockListFiles, DiffWithoutRemovalsLeavesOutItsZeroWord) {
  const auto diff = DecodeDiffFile(BuildDiffFile(9, {1}, {1, 5, 6}, kKey));
  EXPECT_FALSE(diff.endedAdditions);
  EXPECT_EQ(diff.added, (Addresses{5, 6}));
  EXPECT_TRUE(diff.removed.empty());
}

TEST(BlockListFiles, DiffWordsAreReadAsTheFormatSays) {
  // Packs each value as four big-endian bytes.
  auto words = [](Addresses w) {
    std::string s;
    for (auto v : w) s += {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    return s;
  };
  // Without a 0 word every word after the epoch is an addition.
  auto diff = DecodeDiff(words({5, 100, 1, 1, 1}));
  // Epoch 5, first addition 100, then deltas of 1 give 101, 102 and 103.
  EXPECT_EQ(diff.added, (Addresses{100, 101, 102, 103}));
  EXPECT_TRUE(diff.removed.empty());
  // After the 0 word: the first removed address, then deltas (0 repeats one).
  diff = DecodeDiff(words({5, 100, 0, 7, 0, 3}) + "\x01\x02");
  // Epoch 5 and addition 100, then the 0 word ends the additions; the removals are 7, then 7 again
  // (delta 0), then 10 (delta 3), and the two trailing bytes are ignored.
  EXPECT_EQ(diff.added, (Addresses{100}));
  EXPECT_EQ(diff.removed, (Addresses{7, 7, 10}));
  // Two bytes are not a whole word, so the epoch defaults to 0.
  EXPECT_EQ(DecodeDiff("\x01\x02").epoch, 0u);
}

TEST(BlockListFiles, MergeDeletesFirstOccurrencesInOrder) {
  BlockListDiff diff;
  diff.added = {5, 8};
  diff.removed = {5, 9, 5, 42};  // 42 is not in the list: nothing happens
  // Starting from 5 7 5 9 5: removing 5 leaves 7 5 9 5, removing 9 leaves 7 5 5, removing 5 leaves
  // 7 5; the additions 5 and 8 are then appended, giving 7 5 5 8.
  EXPECT_EQ(MergedList({5, 7, 5, 9, 5}, diff), (Addresses{7, 5, 5, 8}));
}

TEST(BlockListFiles, EpochComesFromTheFirstFourBytes) {
  const std::string file = BuildDiffFile(0x01020304, {}, {9}, kKey);
  EXPECT_EQ(DiffEpochOf(file, kKey), 0x01020304u);
  // Fewer than four bytes give no epoch rather than a partial one.
  EXPECT_FALSE(DiffEpochOf(file.substr(0, 3), kKey).has_value());
}

// Hostile data files: decoding ends, bounded, with a clear reason.
TEST(BlockListFiles, DamagedDataFilesAreRefusedWithTheirReason) {
  const std::string good = BuildDataFile({1, 2, 3, 4, 5, 6, 7, 8}, kKey);
  EXPECT_FALSE(CheckDataFile(good, kKey).has_value());

  std::string plain = good;
  Unscramble(plain, kKey);
  // The cut is made in the unscrambled stream and checked to be Truncated, then scrambled again so
  // that CheckDataFile sees it as a download would arrive.
  std::string truncated = plain.substr(0, plain.size() - 10);
  EXPECT_EQ(Bunzip2(truncated, kMaxListBytes).status, Bunzip2Result::Status::Truncated);
  listserver::Scramble(truncated, kKey);
  EXPECT_NE(CheckDataFile(truncated, kKey).value_or("").find("ends early"), std::string::npos);

  std::mt19937 random(3);
  std::string noise(5000, '\0');
  for (auto& c : noise) c = static_cast<char>(random());
  EXPECT_NE(CheckDataFile(noise, kKey).value_or("").find("damaged"), std::string::npos);
  // An empty file is refused with a reason too.
  EXPECT_TRUE(CheckDataFile("", kKey).has_value());
}

TEST(BlockListFiles, AStreamThatInflatesWithoutEndStopsAtTheLimit) {
  // 8 MiB of zeros compress to a small stream; with a 1 MiB limit, decoding stops with exactly 1
  // MiB kept.
  const std::string zeros(8 << 20, '\0');
  const std::string bomb = listserver::Bzip2(zeros);  // a few hundred bytes
  ASSERT_LT(bomb.size(), 4096u);
  const auto limited = Bunzip2(bomb, 1 << 20);
  EXPECT_EQ(limited.status, Bunzip2Result::Status::TooLarge);
  EXPECT_EQ(limited.data.size(), 1u << 20);
  // Exactly at the limit is still whole.
  EXPECT_EQ(Bunzip2(bomb, zeros.size()).status, Bunzip2Result::Status::Ok);
}

// A damaged block whose bytes fill the room to one past the limit: the
// result still holds no more than the limit, and only bytes of the stream.
TEST(BlockListFiles, ADataErrorRightAfterTheLastByteOfRoomKeepsTheLimit) {
  std::mt19937 random(7);
  std::string plain(1000, '\0');
  for (auto& c : plain) c = static_cast<char>('a' + random() % 26);
  std::string damaged = listserver::Bzip2(plain);
  damaged[10] = static_cast<char>(damaged[10] ^ 0x01);  // the block's stored CRC
  // With the full size as the limit the damage gives DataError; with limits one and two bytes
  // short, the result must still stay within the limit and hold only a prefix of the plain text.
  for (const std::size_t limit : {plain.size() - 1, plain.size() - 2}) {
    SCOPED_TRACE(limit);
    const auto result = Bunzip2(damaged, limit);
    EXPECT_NE(result.status, Bunzip2Result::Status::Ok);
    EXPECT_LE(result.data.size(), limit);
    EXPECT_EQ(result.position, result.data.size());
    EXPECT_EQ(result.data, plain.substr(0, result.data.size()));
  }
  EXPECT_EQ(Bunzip2(damaged, plain.size()).status, Bunzip2Result::Status::DataError);
}

TEST(BlockListFiles, ServerAddressListTakesStrictDottedAddresses) {
  const auto list = listserver::ParseAddressList("192.0.2.1\r\n# note\n\n  198.51.100.7 \n256.1.1.1\n1.2.3\n0.0.0.0\n1.2.3.4x\n");
  EXPECT_EQ(list.addresses, (Addresses{0xC0000201, 0xC6336407}));
  EXPECT_EQ(list.rejected, (std::vector<std::string>{"256.1.1.1", "1.2.3", "0.0.0.0", "1.2.3.4x"}));
  EXPECT_EQ(listserver::DottedAddress(0xC6336407), "198.51.100.7");
}

}  // namespace
}  // namespace sparrel
