/*
 * Runs the Bayes plugin's maintenance commands (initialise, compact, back up, restore, import and
 * export) through a fake view, and then checks what the commands left behind. The fake view
 * records the questions, messages, dialogs, progress and button states. The checks cover each
 * token database in memory and in its file, plus its mail count in memory and in the settings
 * file. The fixture fills all of these from one word list, so any later mismatch comes from the
 * command under test. Failing saves are simulated through a platform write probe, which the
 * fixture clears when it is destroyed. The databases and counts live in the shared Classifier()
 * and State() objects, not in the fixture.
 */
#include "plugin/bayes/maintenance.hpp"

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "plugin/bayes/token_maintenance.hpp"
#include "plugin/core/bzip2.hpp"
#include "sparrel/messages.hpp"
#include "tests/maintenance/maintenance_support.hpp"

namespace sparrel {
namespace {

using test::DatabaseBytes;
using test::FakeMaintenanceView;
using test::Ini;
using test::PluginEnvironment;
using test::SetIni;
using test::Word;
using test::WordsOf;
using test::WordsOfFile;

// Two stamps a month apart, made by DosDateTime; the compaction tests rely on kMay being the older
// of the two.
const std::int32_t kMay = DosDateTime(2026, 5, 1, 10, 0, 0);
const std::int32_t kJune = DosDateTime(2026, 6, 1, 10, 0, 0);

// Turns a message constant into a std::string so that EXPECT_EQ compares text against the strings
// the view recorded.
std::string Msg(std::string_view text) { return std::string(text); }

class Maintenance : public ::testing::Test {
 protected:
  // Clears the write probe so that a test calling FailEveryWrite cannot make the writes of later
  // tests fail.
  ~Maintenance() override { platform::SetWriteProbe({}); }

  // Returns a reference into the shared classifier, so what the fixture loads here is what the
  // commands see.
  TD2WordList& Db(TokenDatabase which) {
    return which == TokenDatabase::Spam ? Classifier().spamTokenDb : Classifier().cleanTokenDb;
  }
  long long& Counter(TokenDatabase which) {
    // Reference to the in-memory mail count that the commands read and update; the settings copy
    // is kept separately under CounterKey.
    return which == TokenDatabase::Spam ? State().settings.spamMailCount : State().settings.whiteMailCount;
  }
  static const char* CounterKey(TokenDatabase which) {
    return which == TokenDatabase::Spam ? "SpamMailCount" : "WhiteMailCount";
  }
  std::string Path(TokenDatabase which) {
    // Each side's database file sits in the plugin folder; BackupPath adds ".bak" to that name.
    return env.PluginFolder() + (which == TokenDatabase::Spam ? "Sparrel.spm" : "Sparrel.cln");
  }
  std::string BackupPath(TokenDatabase which) { return Path(which) + ".bak"; }

  // The database in memory, in its file and its count in memory and in the settings.
  void Prepare(TokenDatabase which, const std::vector<Word>& words, long long counter) {
    // One byte string feeds both the in-memory load and the file, so the two start out identical.
    const std::string bytes = DatabaseBytes(words);
    Db(which).LoadFromBytes(bytes, "test");
    platform::WriteFileAtomic(Path(which), bytes);
    Counter(which) = counter;
    // The count is written both to State() and to the settings file, because ExpectDatabase checks
    // each of them.
    SetIni(env, CounterKey(which), std::to_string(counter));
  }
  // Memory, file and count (in memory and in the settings) agree on this state.
  void ExpectDatabase(TokenDatabase which, const std::vector<Word>& words, long long count) {
    EXPECT_EQ(WordsOf(Db(which)), words);
    EXPECT_EQ(WordsOfFile(Path(which)), words);
    EXPECT_EQ(Counter(which), count);
    EXPECT_EQ(Ini(env, CounterKey(which)), std::to_string(count));
  }
  std::string WriteExchangeFile(const std::vector<Word>& words) {
    // Builds an importable exchange file by compressing the words' database bytes, and returns its
    // path for the fake open dialog to answer with.
    const std::string path = env.Root() + "import.std";
    platform::WriteFileAtomic(path, *ExchangeFileOf(DatabaseBytes(words)));
    return path;
  }
  void FailEveryWrite() {
    // Every later platform write reports failure until the probe is cleared, which lets tests
    // check that a command takes back its changes after a failed save.
    platform::SetWriteProbe([](const std::string&) { return false; });
  }

  PluginEnvironment env;
  FakeMaintenanceView view;
};

// Lets a test run the same checks for the spam database and then for the clean one.
constexpr TokenDatabase kBoth[] = {TokenDatabase::Spam, TokenDatabase::Clean};

TEST_F(Maintenance, AnsweringNoChangesNothingAndOpensNoFileDialog) {
  // "old" carries a smaller stamp than "spam", so compaction would have something to remove if it
  // were allowed to run.
  Prepare(TokenDatabase::Spam, {{"spam", 2, kMay}, {"old", 1, kMay - 0x10000}}, 4);
  Prepare(TokenDatabase::Clean, {{"clean", 3, kMay}}, 2);
  platform::WriteFileAtomic(BackupPath(TokenDatabase::Spam), DatabaseBytes({{"bak", 1, kMay}}));
  const std::string spm = *platform::ReadFile(Path(TokenDatabase::Spam));
  const std::string ini = env.PluginFile("Sparrel.ini");
  // Both dialogs would get a path if they were opened; the later checks that no dialog was
  // recorded and that no x.std exists show that the "no" stopped each command first.
  view.openAnswer = view.saveAnswer = env.Root() + "x.std";
  const std::vector<std::function<void()>> operations = {
      [&] { InitializeDatabase(TokenDatabase::Spam, view); }, [&] { InitializeDatabase(TokenDatabase::Clean, view); },
      [&] { CompactDatabase(TokenDatabase::Spam, view); },    [&] { CompactDatabase(TokenDatabase::Clean, view); },
      [&] { BackUpDatabase(TokenDatabase::Spam, view); },     [&] { BackUpDatabase(TokenDatabase::Clean, view); },
      [&] { RestoreDatabase(TokenDatabase::Spam, view); },    [&] { RestoreDatabase(TokenDatabase::Clean, view); },
      [&] { ImportSpamDatabase(view); },                      [&] { ExportSpamDatabase(view); },
  };
  for (const auto& operation : operations) {
    // Each command gets a fresh single "no", so every command meets a refusal at its first
    // question.
    view.answers = {false};
    operation();
  }
  // Exactly one question per command shows that no command went ahead silently or asked twice.
  EXPECT_EQ(view.questions.size(), operations.size());
  EXPECT_TRUE(view.informed.empty());
  EXPECT_TRUE(view.errors.empty());
  EXPECT_TRUE(view.openDialog.empty());
  EXPECT_TRUE(view.saveDialog.empty());
  EXPECT_EQ(*platform::ReadFile(Path(TokenDatabase::Spam)), spm);
  EXPECT_EQ(env.PluginFile("Sparrel.ini"), ini);
  EXPECT_EQ(Db(TokenDatabase::Spam).GetCount(), 2);
  EXPECT_EQ(Db(TokenDatabase::Clean).GetCount(), 1);
  EXPECT_FALSE(platform::FileExists(BackupPath(TokenDatabase::Clean)));
  EXPECT_FALSE(platform::FileExists(env.Root() + "x.std"));
  // The questions are the buttons' own, with their titles.
  EXPECT_EQ(view.questions[0].title, Msg(msg::kMaintSpamInitTitle));
  // The indices follow the order of operations: 0 is the spam initialise, 3 the clean compaction
  // and 9 the export.
  EXPECT_EQ(view.questions[3].text, Msg(msg::kMaintCleanCompactQuestion));
  EXPECT_EQ(view.questions[9].title, Msg(msg::kMaintExportTitle));
}

TEST_F(Maintenance, InitialiseDeletesTheFileAndZeroesOnlyThatDatabase) {
  for (const TokenDatabase which : kBoth) {
    // The checks run once with each side as the target, and the other side shows that it is left
    // untouched.
    const TokenDatabase other = which == TokenDatabase::Spam ? TokenDatabase::Clean : TokenDatabase::Spam;
    Prepare(which, {{"a", 1, kMay}, {"b", 2, kMay}}, 5);
    Prepare(other, {{"c", 1, kMay}}, 3);
    const std::string otherFile = *platform::ReadFile(Path(other));
    // informed is cleared each round, so the check below sees only this round's message.
    view.informed.clear();
    InitializeDatabase(which, view);
    EXPECT_FALSE(platform::FileExists(Path(which)));
    EXPECT_EQ(Db(which).GetCount(), 0);
    EXPECT_EQ(Counter(which), 0);
    // The settings copy of the count is zeroed as well, and stored as the text "0".
    EXPECT_EQ(Ini(env, CounterKey(which)), "0");
    EXPECT_EQ(view.informed, (std::vector<std::string>{Msg(which == TokenDatabase::Spam ? msg::kMaintSpamInitDone
                                                                                           : msg::kMaintCleanInitDone)}));
    // The other database is left alone.
    EXPECT_EQ(Db(other).GetCount(), 1);
    EXPECT_EQ(Counter(other), 3);
    EXPECT_EQ(*platform::ReadFile(Path(other)), otherFile);
  }
  // Both spam counters show 0 (the token number is the entry count itself).
  InitializeDatabase(TokenDatabase::Spam, view);
  EXPECT_EQ(Classifier().labels.spamMails, Msg(msg::kBayesLabelSpamMails) + "0");
  EXPECT_EQ(Classifier().labels.spamTokens, Msg(msg::kBayesLabelSpamTokens) + "0");
  EXPECT_TRUE(view.errors.empty());
}

TEST_F(Maintenance, CompactionOfOneDateRemovesNothingAndKeepsTheCount) {
  // All three words share kJune, so there is no older date to drop; compaction keeps every entry
  // and the count of 7.
  Prepare(TokenDatabase::Clean, {{"a", 1, kJune}, {"b", 4, kJune}, {"c", 2, kJune}}, 7);
  CompactDatabase(TokenDatabase::Clean, view);
  EXPECT_EQ(WordsOf(Db(TokenDatabase::Clean)).size(), 3u);
  EXPECT_EQ(Counter(TokenDatabase::Clean), 7);
  EXPECT_EQ(view.informed, (std::vector<std::string>{Msg(msg::kMaintCleanCompactDone)}));
}

TEST_F(Maintenance, CompactionOfTwoDatesKeepsTheLaterOnesAndScalesTheCount) {
  // Dates after 2009: larger than the 999999999 a fixed starting value would assume.
  Prepare(TokenDatabase::Spam,
          {{"o1", 1, kMay}, {"n1", 3, kJune}, {"o2", 2, kMay}, {"n2", 1, kJune}, {"o3", 1, kMay}, {"n3", 5, kJune},
           {"n4", 1, kJune}, {"o4", 1, kMay}, {"n5", 1, kJune}, {"n6", 2, kJune}},
          20);
  // Captured at each progress report, these show that the command holds commandRunning and
  // disables the buttons while it walks the entries. buttonsDuringWalk starts as true, so a walk
  // that never reports progress fails the check.
  bool runningDuringWalk = false, buttonsDuringWalk = true;
  view.onProgress = [&](int) {
    runningDuringWalk = State().flags.commandRunning;
    buttonsDuringWalk = view.buttonsEnabled;
  };
  CompactDatabase(TokenDatabase::Spam, view);
  // The four kMay entries go and the six kJune entries stay, in their original order.
  const std::vector<Word> kept = {{"n1", 3, kJune}, {"n2", 1, kJune}, {"n3", 5, kJune},
                                  {"n4", 1, kJune}, {"n5", 1, kJune}, {"n6", 2, kJune}};
  ExpectDatabase(TokenDatabase::Spam, kept, 12);  // 20 mails x 6/10 entries
  EXPECT_EQ(Classifier().labels.spamTokens, Msg(msg::kBayesLabelSpamTokens) + "5");
  EXPECT_TRUE(runningDuringWalk);
  EXPECT_FALSE(buttonsDuringWalk);
  EXPECT_FALSE(State().flags.commandRunning);
  // The buttons are switched off once at the start and on once at the end.
  EXPECT_EQ(view.buttonStates, (std::vector<bool>{false, true}));
  // Ten entries give progress positions 0 to 9, so the maximum is 9.
  EXPECT_EQ(view.progressMaximum, 9);
  EXPECT_EQ(view.progress.back(), 9);  // the bar ends full
  EXPECT_FALSE(view.progressVisible);
  EXPECT_EQ(view.informed, (std::vector<std::string>{Msg(msg::kMaintSpamCompactDone)}));
}

TEST_F(Maintenance, CompactionWithNoMailCountedOrAnEmptyDatabaseDividesByNothing) {
  // With a count of 0, two of the three entries are kept, yet the count stays 0: scaling invents
  // no mail.
  Prepare(TokenDatabase::Clean, {{"o", 1, kMay}, {"n", 1, kJune}, {"m", 1, kJune}}, 0);
  CompactDatabase(TokenDatabase::Clean, view);
  EXPECT_EQ(Db(TokenDatabase::Clean).GetCount(), 2);
  EXPECT_EQ(Counter(TokenDatabase::Clean), 0);

  view.informed.clear();
  // An empty spam database has nothing to compact: the command says no resize is needed, beeps
  // once and leaves the count at 3.
  Prepare(TokenDatabase::Spam, {}, 3);
  CompactDatabase(TokenDatabase::Spam, view);
  EXPECT_EQ(view.informed, (std::vector<std::string>{Msg(msg::kMaintNoResizeNeeded)}));
  EXPECT_EQ(env.ui.beeps.size(), 1u);
  EXPECT_TRUE(view.buttonsEnabled);
  EXPECT_EQ(Counter(TokenDatabase::Spam), 3);
  EXPECT_TRUE(view.errors.empty());
}

TEST_F(Maintenance, CompactionThatCannotSaveLeavesDatabaseFileAndCount) {
  const std::vector<Word> words = {{"o", 1, kMay}, {"n", 1, kJune}};
  Prepare(TokenDatabase::Spam, words, 8);
  // The compaction's save fails, so the removal of the kMay entry must be taken back in memory as
  // well as on disk.
  FailEveryWrite();
  CompactDatabase(TokenDatabase::Spam, view);
  EXPECT_EQ(view.errors.size(), 1u);
  EXPECT_TRUE(view.informed.empty());
  // Memory, file, count and settings all still hold the two words and the count of 8.
  ExpectDatabase(TokenDatabase::Spam, words, 8);
  EXPECT_TRUE(view.buttonsEnabled);
  EXPECT_FALSE(view.progressVisible);
  EXPECT_FALSE(State().flags.commandRunning);
}

TEST_F(Maintenance, BackUpThenRestoreBringsBackFileMemoryAndCount) {
  for (const TokenDatabase which : kBoth) {
    const std::vector<Word> saved = {{"keep", 2, kMay}, {"this", 1, kJune}};
    Prepare(which, saved, 6);
    BackUpDatabase(which, view);
    // The backup is a byte copy of the database file, and its count is saved under its own Bak
    // key.
    EXPECT_EQ(*platform::ReadFile(BackupPath(which)), DatabaseBytes(saved));
    EXPECT_EQ(Ini(env, which == TokenDatabase::Spam ? "SpamMailCountBak" : "WhiteMailCountBak"), "6");
    // More learning, then back to the backup.
    Prepare(which, {{"later", 1, kJune}}, 9);
    RestoreDatabase(which, view);
    ExpectDatabase(which, saved, 6);
  }
  // The clean restore ran last and left its two words; the label shows that number.
  EXPECT_EQ(Classifier().labels.cleanTokens, Msg(msg::kBayesLabelCleanTokens) + "2");
  EXPECT_EQ(view.informed,
            (std::vector<std::string>{Msg(msg::kMaintSpamBackupDone), Msg(msg::kMaintSpamRestoreDone),
                                      Msg(msg::kMaintCleanBackupDone), Msg(msg::kMaintCleanRestoreDone)}));
  EXPECT_TRUE(view.errors.empty());
}

TEST_F(Maintenance, FailedBackupIsReportedAndKeepsTheOldBackupAndItsCount) {
  // An older backup and its count exist beforehand, so the test can see that both failed backups
  // leave them as they were.
  platform::WriteFileAtomic(BackupPath(TokenDatabase::Spam), DatabaseBytes({{"older", 1, kMay}}));
  SetIni(env, "SpamMailCountBak", "3");
  SetIni(env, "SpamMailCount", "5");
  BackUpDatabase(TokenDatabase::Spam, view);  // no database file to copy
  EXPECT_EQ(view.informed, (std::vector<std::string>{Msg(msg::kMaintSpamBackupFailed)}));
  EXPECT_EQ(Ini(env, "SpamMailCountBak"), "3");
  EXPECT_EQ(WordsOfFile(BackupPath(TokenDatabase::Spam)), (std::vector<Word>{{"older", 1, kMay}}));

  view.informed.clear();
  // This time the database file exists, but every write fails, so the copy cannot be made.
  Prepare(TokenDatabase::Spam, {{"new", 1, kMay}}, 5);
  FailEveryWrite();
  BackUpDatabase(TokenDatabase::Spam, view);
  EXPECT_EQ(view.informed, (std::vector<std::string>{Msg(msg::kMaintSpamBackupFailed)}));
  EXPECT_EQ(Ini(env, "SpamMailCountBak"), "3");
}

TEST_F(Maintenance, RestoreWithoutAUsableBackupKeepsTheDatabase) {
  const std::vector<Word> words = {{"precious", 4, kJune}};
  for (const TokenDatabase which : kBoth) {
    Prepare(which, words, 2);
    // A backup count is present in the settings while the backup file is missing or damaged, so
    // only the file decides whether the restore goes ahead.
    SetIni(env, which == TokenDatabase::Spam ? "SpamMailCountBak" : "WhiteMailCountBak", "1");
    view.informed.clear();
    RestoreDatabase(which, view);  // no backup
    // 28 bytes of 'x' make a backup file that is present but is not a usable database.
    platform::WriteFileAtomic(BackupPath(which), std::string(28, 'x'));
    RestoreDatabase(which, view);  // a damaged one
    const bool spam = which == TokenDatabase::Spam;
    EXPECT_EQ(view.informed, (std::vector<std::string>{Msg(spam ? msg::kMaintSpamNoBackup : msg::kMaintCleanNoBackup),
                                                       Msg(spam ? msg::kMaintSpamBackupDamaged
                                                                : msg::kMaintCleanBackupDamaged)}));
    ExpectDatabase(which, words, 2);
  }
}

TEST_F(Maintenance, ImportAddsNewWordsRaisesCountsAndRaisesSpamMailCount) {
  Prepare(TokenDatabase::Spam, {{"known", 5, kMay}, {"low", 2, kMay}}, 30);
  // The import holds twelve entries in all: three named ones plus w0 to w8.
  std::vector<Word> imported = {{"low", 4, kJune}, {"known", 3, kJune}, {"fresh", 1, kJune}};
  for (int i = 0; i < 9; ++i) imported.push_back({"w" + std::to_string(i), 2, kJune});
  view.openAnswer = WriteExchangeFile(imported);
  ImportSpamDatabase(view);
  // "known" keeps its higher 5 and its May date, while "low" takes the import's 4 together with
  // the June date. New words are appended after the existing ones, in file order.
  std::vector<Word> expected = {{"known", 5, kMay}, {"low", 4, kJune}, {"fresh", 1, kJune}};
  for (int i = 0; i < 9; ++i) expected.push_back({"w" + std::to_string(i), 2, kJune});
  // Twelve imported entries add 12 / 10 = 1 mail under integer division, so 30 becomes 31.
  ExpectDatabase(TokenDatabase::Spam, expected, 31);  // a tenth of 12 entries
  // The open dialog is given a title, a filter and the desktop folder as its starting place.
  EXPECT_EQ(view.openDialog, (std::vector<std::string>{Msg(msg::kMaintImportTitle), Msg(msg::kMaintImportFilter),
                                                       platform::SpecialFolderPath(platform::SpecialFolder::Desktop)}));
  // Progress runs over the twelve imported entries, at positions 0 to 11.
  EXPECT_EQ(view.progressMaximum, 11);
  EXPECT_EQ(view.progress.back(), 11);
  EXPECT_EQ(view.buttonStates, (std::vector<bool>{false, true}));
  EXPECT_FALSE(State().flags.commandRunning);
  EXPECT_EQ(view.informed, (std::vector<std::string>{Msg(msg::kMaintImportDone)}));
  EXPECT_TRUE(view.errors.empty());
}

TEST_F(Maintenance, ImportUpdatesTheSameWordWhenMemoryDiffersFromTheFile) {
  // Memory has learned since the last save, in another order than the file.
  Prepare(TokenDatabase::Spam, {{"first", 1, kMay}, {"second", 1, kMay}}, 1);
  // Memory is reloaded in reversed order without touching the file, so the word positions in
  // memory and in the file differ.
  Db(TokenDatabase::Spam).LoadFromBytes(DatabaseBytes({{"second", 1, kMay}, {"first", 1, kMay}}), "memory");
  view.openAnswer = WriteExchangeFile({{"first", 9, kJune}});
  ImportSpamDatabase(view);
  // "first" is raised at its position in memory, the second slot, not at its position in the file.
  EXPECT_EQ(WordsOf(Db(TokenDatabase::Spam)), (std::vector<Word>{{"second", 1, kMay}, {"first", 9, kJune}}));
}

TEST_F(Maintenance, ImportNeverGrowsTheDatabasePastItsLimit) {
  std::vector<Word> words;
  // One slot short of kTokenDbFull leaves room for exactly one new word.
  words.reserve(kTokenDbFull - 1);
  for (int i = 0; i < kTokenDbFull - 1; ++i) words.push_back({"f" + std::to_string(i), 1, kMay});
  auto& db = Db(TokenDatabase::Spam);
  db.LoadFromBytes(DatabaseBytes(words), "one short of full");
  // The count is set directly because this test loads memory only, and Prepare is not called.
  State().settings.spamMailCount = 100;
  // "new1" takes the last free slot, "f7" is already known, and "new2" finds the database full.
  view.openAnswer = WriteExchangeFile({{"new1", 1, kJune}, {"f7", 5, kJune}, {"new2", 1, kJune}});
  ImportSpamDatabase(view);
  EXPECT_EQ(db.GetCount(), kTokenDbFull);
  int at = 0;
  EXPECT_TRUE(db.Find("new1", at));
  EXPECT_FALSE(db.Find("new2", at));
  ASSERT_TRUE(db.Find("f7", at));
  const int count = db.Get(at).count;
  EXPECT_EQ(count, 5);  // known words still rise
  // The saved file holds exactly kTokenDbFull entries of kEntryBytes each.
  EXPECT_EQ(platform::FileSize(Path(TokenDatabase::Spam)), std::uint64_t{kTokenDbFull} * kEntryBytes);
  // Both the usual done message and the full warning are shown, in that order.
  EXPECT_EQ(view.informed, (std::vector<std::string>{Msg(msg::kMaintImportDone), Msg(msg::kMaintImportFull)}));
}

TEST_F(Maintenance, ImportOfAFileThatIsNoExchangeFileChangesNothing) {
  const std::vector<Word> words = {{"mine", 3, kMay}};
  // Each case names a bad import, the file content to write and the message it expects.
  struct Case {
    const char* what;
    std::optional<std::string> content;  // nothing: no such file
    std::string informed;                // the message, or "" for the error box
  } cases[] = {
      {"28 bytes of content", *Bzip2(std::string(28, 'x'), 9), Msg(msg::kMaintDamagedFile)},
      {"more than a full database", *Bzip2(std::string(kMaxExchangeBytes + 1, '\0'), 9), Msg(msg::kMaintDamagedFile)},
      {"not bzip2", DatabaseBytes(words), ""},
      {"missing", std::nullopt, Msg(msg::kMaintNoFile)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same database and count, so one case cannot affect the next.
    Prepare(TokenDatabase::Spam, words, 4);
    const std::string path = env.Root() + "in.std";
    // The file is removed first so that the "missing" case really finds no file after earlier
    // cases have written one.
    platform::RemoveFile(path);
    if (c.content) platform::WriteFileAtomic(path, *c.content);
    // A fresh view per case keeps the previous case's messages and errors out of the checks.
    FakeMaintenanceView v;
    v.openAnswer = path;
    ImportSpamDatabase(v);
    // An empty expected message selects the error-box path, whose text must name the bzip2
    // failure.
    if (c.informed.empty()) {
      ASSERT_EQ(v.errors.size(), 1u);
      EXPECT_NE(v.errors[0].find("not a bzip2 stream"), std::string::npos) << v.errors[0];
      EXPECT_TRUE(v.informed.empty());
    } else {
      EXPECT_EQ(v.informed, std::vector<std::string>{c.informed});
      EXPECT_TRUE(v.errors.empty());
    }
    EXPECT_TRUE(v.buttonsEnabled);
    // In every case the database, file and count stay exactly as prepared.
    ExpectDatabase(TokenDatabase::Spam, words, 4);
  }
}

TEST_F(Maintenance, ImportThatCannotSaveTakesItsChangesBack) {
  const std::vector<Word> words = {{"known", 1, kMay}};
  Prepare(TokenDatabase::Spam, words, 4);
  // The import would raise "known" to 7 and add "new"; the failed save must undo both.
  view.openAnswer = WriteExchangeFile({{"known", 7, kJune}, {"new", 1, kJune}});
  FailEveryWrite();
  ImportSpamDatabase(view);
  EXPECT_EQ(view.errors.size(), 1u);
  EXPECT_TRUE(view.informed.empty());
  ExpectDatabase(TokenDatabase::Spam, words, 4);
  EXPECT_TRUE(view.buttonsEnabled);
  EXPECT_FALSE(State().flags.commandRunning);
}

TEST_F(Maintenance, ExportIsRefusedWithoutADatabaseOrWithoutLearning) {
  view.saveAnswer = env.Root() + "out.std";
  ExportSpamDatabase(view);  // no file
  Prepare(TokenDatabase::Spam, {{"word", 1, kMay}}, 0);
  ExportSpamDatabase(view);  // the file exists, but nothing was learned
  EXPECT_EQ(view.informed,
            (std::vector<std::string>{Msg(msg::kMaintExportNoDatabase), Msg(msg::kMaintExportNotLearned)}));
  // Neither refusal writes the target file.
  EXPECT_FALSE(platform::FileExists(env.Root() + "out.std"));
}

TEST_F(Maintenance, ExportWritesALevel9StreamThatAnotherInstallationImports) {
  const std::vector<Word> words = {{"alpha", 3, kMay}, {"beta", 1, kJune}};
  Prepare(TokenDatabase::Spam, words, 10);
  const std::string target = env.Root() + "out.std";
  // A file already at the target shows that the export overwrites it.
  platform::WriteFileAtomic(target, "an older export");
  view.saveAnswer = target;
  ExportSpamDatabase(view);
  // The save dialog is given a title, a filter, the default ".std" extension and the desktop
  // folder.
  EXPECT_EQ(view.saveDialog, (std::vector<std::string>{Msg(msg::kMaintExportTitle), Msg(msg::kMaintExportFilter),
                                                       ".std", platform::SpecialFolderPath(platform::SpecialFolder::Desktop)}));
  EXPECT_EQ(view.informed, (std::vector<std::string>{Msg(msg::kMaintExportDone)}));
  // A bzip2 stream starts with "BZh" followed by its block-size digit, here 9.
  EXPECT_EQ(platform::ReadFile(target)->substr(0, 4), "BZh9");

  // Emptying the spam database before reading the export back shows that the file carries the
  // words on its own.
  Prepare(TokenDatabase::Spam, {}, 0);
  view.openAnswer = target;
  ImportSpamDatabase(view);
  EXPECT_EQ(WordsOf(Db(TokenDatabase::Spam)), words);
}

TEST_F(Maintenance, ExportThatCannotWriteSaysSoAndKeepsTheOldFile) {
  Prepare(TokenDatabase::Spam, {{"alpha", 3, kMay}}, 10);
  const std::string target = env.Root() + "out.std";
  platform::WriteFileAtomic(target, "an older export");
  view.saveAnswer = target;
  FailEveryWrite();
  ExportSpamDatabase(view);
  ASSERT_EQ(view.errors.size(), 1u);
  // rfind(..., 0) == 0 checks that the error text begins with the failure message, leaving room
  // for detail after it.
  EXPECT_EQ(view.errors[0].rfind(Msg(msg::kMaintExportFailed), 0), 0u);
  EXPECT_TRUE(view.informed.empty());
  platform::SetWriteProbe({});
  EXPECT_EQ(platform::ReadFile(target), "an older export");
}

}  // namespace
}  // namespace sparrel
