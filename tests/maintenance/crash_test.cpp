// kill -9 in the middle of an import or a compaction: whatever the moment,
// the database file loads afterwards and holds either the old or the new
// entries, and the settings file either the old or the new count.
//
// The operation runs in a second process, this test program started again
// with only the current test and its orders in the environment: the child
// builds the same state as the parent, runs the operation on the parent's
// plug-in folder, says when it reaches its kill point and waits there to be
// killed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/child_process.hpp"
#include "platform/module.hpp"
#include "platform/temporary_folder.hpp"
#include "plugin/bayes/maintenance.hpp"
#include "plugin/bayes/token_maintenance.hpp"
#include "tests/maintenance/maintenance_support.hpp"

namespace sparrel {
namespace {

using test::FakeMaintenanceView;
using test::PluginEnvironment;

// The child's orders, "POINT|PLUGIN FOLDER": stop at the POINT-th kill point
// of the operation run on the files of PLUGIN FOLDER.
constexpr char kChildOrders[] = "SPARREL_CRASH_CHILD";
// The line the child writes when it has reached its kill point, followed by
// its own temporary folder, which the parent removes after the kill.
constexpr char kStopped[] = "sparrel-crash-child at its kill point, its folder: ";

// The child's part: runs the operation on the parent's plug-in folder and
// stops at its `point`-th kill point (a progress report or a durable write
// about to replace its file), where it says so and waits to be killed. Ends
// normally when the operation ends before that point.
void RunUntilKillPoint(const PluginEnvironment& env, const std::string& orders,
                       const std::function<void(FakeMaintenanceView&)>& operation) {
  const auto bar = orders.find('|');
  const int point = std::stoi(orders.substr(0, bar));
  State().pluginFolder = orders.substr(bar + 1);
  int seen = 0;
  const auto stop = [&] {
    if (++seen != point) return;
    std::printf("\n%s%s\n", kStopped, env.Root().c_str());
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  };
  FakeMaintenanceView view;
  view.onProgress = [&](int) { stop(); };
  platform::SetWriteProbe([&](const std::string&) {
    stop();
    return true;
  });
  operation(view);
  platform::SetWriteProbe({});
}

// Runs the operation in a child process that stops at its `point`-th kill
// point and is killed there. False when the operation ended before that point.
bool KilledAt(int point, const PluginEnvironment& env) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  platform::ChildProcess child;
  child.SetEnvironment(kChildOrders, std::to_string(point) + "|" + env.PluginFolder());
  std::string error;
  if (!child.Start(platform::ExecutablePath(),
                   {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                   platform::ChildProcess::Output::Capture, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  std::optional<std::string> childFolder;
  while (const auto line = child.ReadLine()) {
    if (line->rfind(kStopped, 0) == 0) {
      childFolder = line->substr(std::string_view(kStopped).size());
      break;
    }
  }
  const bool reached = childFolder.has_value();
  if (reached) {
    child.Kill();
    if (!childFolder->empty()) platform::RemoveFolderTree(*childFolder);
  } else {
    // The operation ran to its end there: the child's test must have passed.
    EXPECT_EQ(child.Wait(), 0) << "the child ended before kill point " << point << " and its test failed";
  }
  return reached;
}

// Kills the operation at every one of its kill points in turn; after each,
// the files must hold the state before or the state after.
void CheckEveryKillPoint(PluginEnvironment& env, const std::function<void(FakeMaintenanceView&)>& operation,
                         int oldEntries, int newEntries, const std::string& oldCount, const std::string& newCount) {
  if (const char* orders = std::getenv(kChildOrders)) {
    RunUntilKillPoint(env, orders, operation);
    return;
  }
  const std::string spm = env.PluginFolder() + "Sparrel.spm";
  const std::string savedDb = *platform::ReadFile(spm);
  const std::string savedIni = env.PluginFile("Sparrel.ini");
  int points = 0;
  for (int point = 1; KilledAt(point, env); ++point) {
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
