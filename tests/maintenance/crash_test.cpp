// kill -9 in the middle of an import or a compaction: whatever the moment,
// the database file loads afterwards and holds either the old or the new
// entries, and the settings file either the old or the new count.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "plugin/bayes/maintenance.hpp"
#include "plugin/bayes/token_maintenance.hpp"
#include "tests/maintenance/maintenance_support.hpp"

namespace sparrel {
namespace {

using test::FakeMaintenanceView;
using test::PluginEnvironment;

// Runs the operation in a child process that stops at its `point`-th kill
// point (a progress report or a durable write about to replace its file)
// and is killed there. False when the operation ended before that point.
bool KilledAt(int point, const std::function<void(FakeMaintenanceView&)>& operation) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    int seen = 0;
    const auto stop = [&] {
      if (++seen != point) return;
      const char c = 'k';
      if (::write(fds[1], &c, 1) == 1)
        for (;;) ::pause();
      ::_exit(1);
    };
    FakeMaintenanceView view;
    view.onProgress = [&](int) { stop(); };
    platform::SetWriteProbe([&](const std::string&) {
      stop();
      return true;
    });
    operation(view);
    ::_exit(0);  // never back into the test runner: its clean-up belongs to the parent
  }
  ::close(fds[1]);
  char c = 0;
  const bool reached = ::read(fds[0], &c, 1) == 1;
  ::close(fds[0]);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return reached;
}

// Kills the operation at every one of its kill points in turn; after each,
// the files must hold the state before or the state after.
void CheckEveryKillPoint(PluginEnvironment& env, const std::function<void(FakeMaintenanceView&)>& operation,
                         int oldEntries, int newEntries, const std::string& oldCount, const std::string& newCount) {
  const std::string spm = env.PluginFolder() + "Sparrel.spm";
  const std::string savedDb = *platform::ReadFile(spm);
  const std::string savedIni = env.PluginFile("Sparrel.ini");
  int points = 0;
  for (int point = 1; KilledAt(point, operation); ++point) {
    SCOPED_TRACE("killed at point " + std::to_string(point));
    ++points;
    TD2WordList db;
    ASSERT_NO_THROW(db.LoadFromFile(spm));
    EXPECT_TRUE(db.GetCount() == oldEntries || db.GetCount() == newEntries) << db.GetCount();
    const std::string count = test::Ini(env, "SpamMailCount");
    EXPECT_TRUE(count == oldCount || count == newCount) << count;
    // A count of the new state only goes with the new database.
    if (count == newCount && newCount != oldCount) {
      EXPECT_EQ(db.GetCount(), newEntries);
    }
    platform::WriteFileAtomic(spm, savedDb);
    platform::WriteFileAtomic(env.PluginFolder() + "Sparrel.ini", savedIni);
  }
  EXPECT_GE(points, 4);  // several moments in the walk, and each file's replacement
}

// 20,000 entries: several progress reports per operation.
constexpr int kEntries = 20000;

TEST(MaintenanceCrash, KilledImportLeavesALoadableDatabase) {
  PluginEnvironment env;
  std::vector<test::Word> mine, theirs;
  for (int i = 0; i < kEntries; ++i) mine.push_back({"m" + std::to_string(i), 1, 1000});
  for (int i = 0; i < kEntries; ++i) theirs.push_back({"t" + std::to_string(i), 2, 2000});
  const std::string bytes = test::DatabaseBytes(mine);
  Classifier().spamTokenDb.LoadFromBytes(bytes, "mine");
  platform::WriteFileAtomic(env.PluginFolder() + "Sparrel.spm", bytes);
  State().settings.spamMailCount = 50;
  test::SetIni(env, "SpamMailCount", "50");
  const std::string file = env.Root() + "theirs.std";
  platform::WriteFileAtomic(file, *ExchangeFileOf(test::DatabaseBytes(theirs)));
  CheckEveryKillPoint(
      env,
      [&](FakeMaintenanceView& view) {
        view.openAnswer = file;
        ImportSpamDatabase(view);
      },
      kEntries, 2 * kEntries, "50", std::to_string(50 + kEntries / 10));
}

TEST(MaintenanceCrash, KilledCompactionLeavesALoadableDatabase) {
  PluginEnvironment env;
  std::vector<test::Word> words;
  const std::int32_t older = DosDateTime(2026, 1, 1, 0, 0, 0), newer = DosDateTime(2026, 12, 1, 0, 0, 0);
  for (int i = 0; i < kEntries; ++i) words.push_back({"w" + std::to_string(i), 1, i % 2 ? newer : older});
  const std::string bytes = test::DatabaseBytes(words);
  Classifier().spamTokenDb.LoadFromBytes(bytes, "words");
  platform::WriteFileAtomic(env.PluginFolder() + "Sparrel.spm", bytes);
  State().settings.spamMailCount = 40;
  test::SetIni(env, "SpamMailCount", "40");
  CheckEveryKillPoint(
      env, [](FakeMaintenanceView& view) { CompactDatabase(TokenDatabase::Spam, view); }, kEntries, kEntries / 2,
      "40", "20");
}

}  // namespace
}  // namespace sparrel
