/*
 * Tests the token database list: the byte layout of each 27-byte record, cutting long words, exact
 * lookup, range errors carrying the message template, capacity growth, change events, copying, and
 * saving and loading files. Each test builds its own list, and file tests write into a fresh
 * temporary folder. The last test applies random Add, Insert, Delete, Update and Put calls and
 * checks Find against a plain linear scan, so the lookup must follow every edit that moves or
 * rewrites entries.
 */
#include "plugin/bayes/token_db.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/files.hpp"
#include "sparrel/messages.hpp"
#include "tests/support/plugin_environment.hpp"

namespace sparrel {
namespace {

// Turns Find's bool result and out-parameter into one index, with -1 when nothing matches, so
// tests compare a single number.
int FindIndex(const TD2WordList& db, std::string_view w) {
  int i = -1;
  return db.Find(w, i) ? i : -1;
}

// Find as described: a linear scan, exact bytes, lowest index, never empty.
int LinearFind(const TD2WordList& db, std::string_view w) {
  // An empty word never matches, even though an empty entry can be stored, as the test that adds
  // "" relies on.
  if (w.empty()) return -1;
  for (int i = 0; i < db.GetCount(); ++i)
    if (db.Get(i).Word() == w) return i;
  return -1;
}

// A record is a length byte, the word in bytes 1 to 20, a 16-bit little-endian count at 21 and 22,
// then the 32-bit DOS date-time at 23 to 26: 1 + 20 + 2 + 4 = 27.
TEST(TokenDb, EntryIsThe27ByteRecord) {
  TD2WordList db;
  db.Add("hello", 3, DosDateTime(2024, 5, 6, 7, 8, 10));
  const auto* raw = reinterpret_cast<const unsigned char*>(db.Data());
  EXPECT_EQ(raw[0], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 1), 5), "hello");
  EXPECT_EQ(raw[21], 3);
  EXPECT_EQ(raw[22], 0);
  const std::int32_t d = DosDateTime(2024, 5, 6, 7, 8, 10);
  // The date half is (year - 1980) * 512 + month * 32 + day, here 44 * 512 + 160 + 6 = 22694; the
  // time half is hour * 2048 + minute * 32 + seconds / 2, here 14336 + 256 + 5 = 14597.
  EXPECT_EQ(static_cast<std::uint32_t>(d) >> 16, (2024u - 1980) * 512 + 5 * 32 + 6);
  EXPECT_EQ(static_cast<std::uint32_t>(d) & 0xFFFF, 7u * 2048 + 8 * 32 + 5);
  EXPECT_EQ(raw[23] | raw[24] << 8 | raw[25] << 16 | raw[26] << 24, d);
}

TEST(TokenDb, LongWordIsCutTo20Bytes) {
  TD2WordList db;
  // A 25-letter word is stored as its first 20 letters, and looking up the full 25 letters misses
  // because the search is not cut the same way.
  db.Add("abcdefghijklmnopqrstuvwxy", 1, 0);
  EXPECT_EQ(db.Get(0).Word(), "abcdefghijklmnopqrst");
  EXPECT_EQ(FindIndex(db, "abcdefghijklmnopqrst"), 0);
  EXPECT_EQ(FindIndex(db, "abcdefghijklmnopqrstuvwxy"), -1);
}

TEST(TokenDb, FindIsExactCaseSensitiveLowestIndexNeverEmpty) {
  TD2WordList db;
  db.Add("Word", 1, 0);
  db.Add("word", 1, 0);
  db.Add("word", 1, 0);
  db.Add("", 1, 0);
  EXPECT_EQ(FindIndex(db, "word"), 1);
  EXPECT_EQ(FindIndex(db, "Word"), 0);
  EXPECT_EQ(FindIndex(db, "wor"), -1);
  EXPECT_EQ(FindIndex(db, ""), -1);
  // Delete shifts later entries down, so the copy that was at index 2 is now at 1 and must be the
  // one found.
  db.Delete(1);
  EXPECT_EQ(FindIndex(db, "word"), 1);  // the second copy moved down and takes over
  db.Update(1, "other", 0, 2);
  EXPECT_EQ(FindIndex(db, "word"), -1);
  EXPECT_EQ(FindIndex(db, "other"), 1);
}

TEST(TokenDb, IndexErrorsCarryTheMessage) {
  TD2WordList db;
  db.Add("a", 1, 0);
  try {
    db.Get(5);
    FAIL();
  } catch (const ListIndexError& e) {
    EXPECT_EQ(e.index(), 5);
    std::string expected(msg::kBayesListIndexError);
    // The message template holds a %d placeholder; the error text must equal the template with the
    // bad index put in.
    expected.replace(expected.find("%d"), 2, "5");
    EXPECT_EQ(e.what(), expected);
  }
  EXPECT_THROW(db.Delete(1), ListIndexError);
  EXPECT_THROW(db.Insert(2, "x", 0, 1), ListIndexError);
  EXPECT_THROW(db.Put(-1, TWordEntry{}), ListIndexError);
  // Insert at an index equal to the count appends, so 1 is accepted with one entry while 2 is not.
  EXPECT_NO_THROW(db.Insert(1, "x", 0, 1));
}

// Records each new capacity: steps of 4 up to 12, steps of 16 up to 76, then a quarter of the
// capacity rounded down, e.g. 76 + 19 = 95 and 95 + 23 = 118.
TEST(TokenDb, CapacityGrowthRule) {
  TD2WordList db;
  std::vector<int> caps;
  for (int i = 0; i < 200; ++i) {
    db.Add("w" + std::to_string(i), 1, 0);
    if (caps.empty() || caps.back() != db.GetCapacity()) caps.push_back(db.GetCapacity());
  }
  EXPECT_EQ(caps, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, 228}));
}

TEST(TokenDb, DeleteLastThenAddReusesTheSlot) {
  TD2WordList db;
  for (int i = 0; i < 4; ++i) db.Add("w" + std::to_string(i), 1, 0);
  EXPECT_EQ(db.GetCapacity(), 4);
  // Deleting the last entry keeps the capacity at 4, so the next Add fills the freed slot without
  // growing.
  db.Delete(3);
  db.Add("new", 1, 0);
  EXPECT_EQ(db.GetCapacity(), 4);
  EXPECT_EQ(db.Get(3).Word(), "new");
}

TEST(TokenDb, ClearEmptiesAndEventsFireOutsideUpdates) {
  TD2WordList db;
  int changing = 0, changed = 0;
  db.OnChanging = [&](TD2Words&) { ++changing; };
  db.OnChange = [&](TD2Words&) { ++changed; };
  db.Add("a", 1, 0);
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  // The two Adds between BeginUpdate and EndUpdate bring each counter up by only one in total.
  db.BeginUpdate();
  db.Add("b", 1, 0);
  db.Add("c", 1, 0);
  db.EndUpdate();
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
  db.Clear();
  EXPECT_EQ(db.GetCount(), 0);
  EXPECT_EQ(db.GetCapacity(), 0);
  EXPECT_EQ(FindIndex(db, "a"), -1);
  // The first Clear, on a non-empty list, raised the third OnChanging; the second finds nothing
  // and raises no events.
  db.Clear();  // no entries: no events
  EXPECT_EQ(changing, 3);
}

TEST(TokenDb, AssignAndAddStringsCopyEntries) {
  TD2WordList a, b;
  a.Add("x", 2, 7);
  a.Add("y", 3, 8);
  b.Add("z", 1, 0);
  // Assign replaces b's own entry with copies of a's; AddStrings then appends copies again, so y
  // appears twice and Find gives the lower index 1.
  b.Assign(a);
  ASSERT_EQ(b.GetCount(), 2);
  EXPECT_EQ(+b.Get(1).count, 3);
  b.AddStrings(a);
  EXPECT_EQ(b.GetCount(), 4);
  EXPECT_EQ(FindIndex(b, "y"), 1);
}

TEST(TokenDb, PutOverwritesInPlace) {
  TD2WordList db;
  db.Add("a", 1, 0);
  db.Add("b", 1, 0);
  TWordEntry e;
  e.length = 1;
  e.word[0] = 'c';
  e.count = 9;
  // Put overwrites the whole record, so lookup must forget the old word a and find c at the same
  // index.
  db.Put(0, e);
  EXPECT_EQ(db.Get(0).Word(), "c");
  EXPECT_EQ(+db.Get(0).count, 9);
  EXPECT_EQ(FindIndex(db, "a"), -1);
  EXPECT_EQ(FindIndex(db, "c"), 0);
}

TEST(TokenDb, SaveAndLoadRoundTrip) {
  test::TempFolder dir;
  TD2WordList db;
  // Each entry gets a distinct count and time, so the round trip checks every field, and the file
  // is exactly 101 records of 27 bytes.
  for (int i = 0; i < 101; ++i) db.Add("word" + std::to_string(i), static_cast<std::uint16_t>(i + 1), i * 1000);
  db.SaveToFile(dir.path + "t.spm");
  EXPECT_EQ(platform::FileSize(dir.path + "t.spm").value(), 101u * 27);
  TD2WordList back;
  back.LoadFromFile(dir.path + "t.spm");
  ASSERT_EQ(back.GetCount(), 101);
  // Loading ends at the capacity that 101 Adds reach by the growth rule: 95 is too small, so 118.
  EXPECT_EQ(back.GetCapacity(), 118);  // where 101 Adds leave it by the growth rule
  EXPECT_EQ(back.GetCapacity(), db.GetCapacity());
  for (int i = 0; i < 101; ++i) {
    EXPECT_EQ(back.Get(i).Word(), db.Get(i).Word());
    EXPECT_EQ(+back.Get(i).count, i + 1);
    EXPECT_EQ(+back.Get(i).lastLearned, i * 1000);
  }
  EXPECT_EQ(FindIndex(back, "word57"), 57);
}

TEST(TokenDb, EmptyFileLoadsEmptyAndBadSizeFailsLeavingListEmptyAndFileUntouched) {
  test::TempFolder dir;
  platform::WriteFileAtomic(dir.path + "zero", "");
  TD2WordList db;
  db.Add("keep", 1, 0);
  // An empty file holds zero records and replaces the one entry already in the list.
  db.LoadFromFile(dir.path + "zero");
  EXPECT_EQ(db.GetCount(), 0);
  // 28 bytes is not a multiple of 27, so the load must throw naming the file, empty the list and
  // leave the file as it was.
  const std::string bad(28, 'x');
  platform::WriteFileAtomic(dir.path + "bad", bad);
  db.Add("keep", 1, 0);
  try {
    db.LoadFromFile(dir.path + "bad");
    ADD_FAILURE() << "a 28-byte file loaded";
  } catch (const TokenDbConversionError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.path + "bad"), std::string::npos) << e.what();  // names the file
  }
  EXPECT_EQ(db.GetCount(), 0);
  EXPECT_EQ(platform::ReadFile(dir.path + "bad").value(), bad);
}

TEST(TokenDb, FileLargerThanTheLimitIsRefusedBeforeAllocating) {
  test::TempFolder dir;
  const std::string path = dir.path + "huge.spm";
  platform::WriteFileAtomic(path, "");
  // resize_file makes a sparse file one record larger than kTokenDbFull records, so only the size
  // can trigger the refusal, and the capacity must stay 0.
  std::filesystem::resize_file(path, (static_cast<std::uintmax_t>(kTokenDbFull) + 1) * kEntryBytes);  // sparse
  TD2WordList db;
  try {
    db.LoadFromFile(path);
    ADD_FAILURE() << "a file over the limit loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_EQ(db.GetCount(), 0);
  EXPECT_EQ(db.GetCapacity(), 0);
}

TEST(TokenDb, HashIndexMatchesLinearScanUnderRandomEdits) {
  std::mt19937 rng(42);
  TD2WordList db;
  // Words come from a pool of 300, so duplicates are frequent and lowest-index lookup is
  // exercised.
  auto word = [&] { return "w" + std::to_string(rng() % 300); };
  for (int step = 0; step < 6000; ++step) {
    const int op = static_cast<int>(rng() % 7);
    const int n = db.GetCount();
    // Operations 0 to 2, or any operation on an empty list, Add; 3 inserts anywhere including the
    // end; 4 deletes; 5 updates; 6 copies one entry over another with Put.
    if (op <= 2 || n == 0) {
      db.Add(word(), 1, 0);
    } else if (op == 3) {
      db.Insert(static_cast<int>(rng() % (n + 1)), word(), 0, 1);
    } else if (op == 4) {
      db.Delete(static_cast<int>(rng() % n));
    } else if (op == 5) {
      db.Update(static_cast<int>(rng() % n), word(), 0, 2);
    } else {
      TWordEntry e = db.Get(static_cast<int>(rng() % n));
      db.Put(static_cast<int>(rng() % n), e);
    }
    // A full comparison every 50 steps and on each of the last 99 steps catches drift; ASSERT
    // stops at the first mismatch so later steps don't pile up errors.
    if (step % 50 == 0 || step > 5900)
      for (int w = 0; w < 300; ++w) {
        const std::string s = "w" + std::to_string(w);
        ASSERT_EQ(FindIndex(db, s), LinearFind(db, s)) << "step " << step << " word " << s;
      }
  }
}

}  // namespace
}  // namespace sparrel
