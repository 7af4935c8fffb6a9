/*
 * Tests the helpers behind the maintenance commands directly. These cover mail-count scaling after
 * compaction, the date span of a token list, and merging exchange entries with an undo record.
 * They also cover reading an exchange file, which checks both its size and its format. The tests
 * work on TD2WordList objects and raw entry bytes, without the view or the shared classifier.
 */
#include "plugin/bayes/token_maintenance.hpp"

#include <gtest/gtest.h>

#include "plugin/core/bzip2.hpp"
#include "tests/maintenance/maintenance_support.hpp"

namespace sparrel {
namespace {

using test::DatabaseBytes;
using test::Word;

TEST(MailCountScaling, ScalesByTheShareKeptAndNeverDividesByZero) {
  // Each case holds the mails counted, the entries before and after compaction, and the expected
  // new count.
  struct Case {
    long long counter;
    int before, after;
    long long expected;
  } cases[] = {
      {10, 10, 6, 6},    // the share kept
      {100, 4, 2, 50},   // more mails than entries
      {7, 10, 10, 7},    // nothing removed: nothing changes
      {1, 10, 4, 1},     // below one while entries remain: one mail
      {1, 10, 1, 0},     // a single entry left counts no mail
      {0, 10, 5, 0},     // no mail counted: none invented
      {5, 0, 0, 0},      // empty database
      {2147483647, 1000000, 999999, 2147481499},
  };
  // In the last case, 2147483647 × 999999 / 1000000 is 2147481499.35, which truncates to
  // 2147481499; the product is about 2.1e15, beyond 32 bits.
  for (const auto& c : cases)
    EXPECT_EQ(ScaledMailCount(c.counter, c.before, c.after), c.expected)
        << c.counter << " mails, " << c.before << " -> " << c.after << " entries";
}

TEST(DateSpan, OrdersByYearAcrossTheSignBitAndFindsTheRealOldest) {
  const std::int32_t y2010 = DosDateTime(2010, 1, 1, 0, 0, 0);  // above 999999999
  const std::int32_t y2043 = DosDateTime(2043, 12, 31, 23, 59, 58);
  // DOS stamps keep the years since 1980 in the top seven bits, so 2050 (year 70) sets bit 31,
  // while 2043 (year 63) is the last year below it.
  const std::int32_t y2050 = DosDateTime(2050, 6, 1, 12, 0, 0);  // negative when read signed
  ASSERT_GT(y2010, 999999999);
  ASSERT_LT(y2050, 0);
  TD2WordList db;
  db.Add("mid", 1, y2043);
  db.Add("new", 1, y2050);
  db.Add("old", 1, y2010);
  // Comparing as unsigned makes 2050 the newest stamp despite its negative signed value.
  const DateSpan span = DateSpanOf(db);
  EXPECT_EQ(span.oldest, static_cast<std::uint32_t>(y2010));
  EXPECT_EQ(span.newest, static_cast<std::uint32_t>(y2050));
  EXPECT_GT(span.middle, span.oldest);
  EXPECT_LT(span.middle, span.newest);
  // Kept: the entries from the middle on, in list order.
  TD2WordList kept;
  // EntriesFrom returns raw entry bytes, which are loaded here into a fresh list to read them
  // back.
  kept.LoadFromBytes(EntriesFrom(db, span.middle), "kept");
  EXPECT_EQ(test::WordsOf(kept), (std::vector<Word>{{"mid", 1, y2043}, {"new", 1, y2050}}));
}

TEST(ExchangeMerge, UndoPutsTheDatabaseBackExactly) {
  TD2WordList db;
  db.Add("known", 2, 100);
  db.Add("high", 9, 100);
  const auto before = test::WordsOf(db);
  // "known" rises twice (to 5, then to 7), "new" is added and then raised to 4, and "high" is not
  // lowered by 3: that makes one addition and three raises.
  const std::string entries =
      DatabaseBytes({{"known", 5, 200}, {"new", 1, 300}, {"high", 3, 300}, {"new", 4, 400}, {"known", 7, 500}});
  const ImportChanges changes = MergeExchangeEntries(db, entries);
  // A raise takes the imported date along with the count, and new words go to the end of the list.
  EXPECT_EQ(test::WordsOf(db), (std::vector<Word>{{"known", 7, 500}, {"high", 9, 100}, {"new", 4, 400}}));
  EXPECT_EQ(changes.added, 1);
  EXPECT_EQ(changes.raised, 3);
  UndoImport(db, changes);
  EXPECT_EQ(test::WordsOf(db), before);
  int at = -1;
  EXPECT_FALSE(db.Find("new", at));
}

TEST(ExchangeFile, ReadRefusesWhatIsNoDatabaseBeforeInflatingIt) {
  test::TempFolder dir;
  const auto write = [&](const std::string& name, const std::string& bytes) {
    platform::WriteFileAtomic(dir.path + name, bytes);
    return ReadExchangeFile(dir.path + name);
  };
  using Status = ExchangeFileRead::Status;
  const std::string db = DatabaseBytes({{"alpha", 3, 1}, {"beta", 1, 2}});
  const auto ok = write("ok.std", *ExchangeFileOf(db));
  EXPECT_EQ(ok.status, Status::Ok);
  EXPECT_EQ(ok.entries, db);

  EXPECT_EQ(write("28.std", *Bzip2(std::string(28, 'x'), 9)).status, Status::Damaged);
  // A full database and one byte more: stops one byte past the limit.
  EXPECT_EQ(write("bomb.std", *Bzip2(std::string(kMaxExchangeBytes + 27, '\0'), 9)).status, Status::Damaged);
  const auto plain = write("plain.std", db);
  EXPECT_EQ(plain.status, Status::NotReadable);
  EXPECT_NE(plain.error.find("not a bzip2 stream"), std::string::npos) << plain.error;
  const auto cut = write("cut.std", ExchangeFileOf(db)->substr(0, 30));
  EXPECT_EQ(cut.status, Status::NotReadable);
  EXPECT_EQ(write("empty.std", "").status, Status::NotReadable);
}

}  // namespace
}  // namespace sparrel
