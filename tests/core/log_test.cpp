// The operation log's read-only switch: a "Sparrel.log" whose owner may not
// write it receives no lines, whoever runs the program (root included), and
// the start-up's backup leaves it in place instead of making a new, writable
// one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files.hpp"
#include "plugin/app/lifecycle.hpp"
#include "plugin/core/log.hpp"
#include "tests/support/plugin_environment.hpp"

namespace sparrel {
namespace {

namespace fs = std::filesystem;

TEST(ReadOnlyLog, TheOwnersWriteBitDecides) {
  const struct {
    fs::perms mode;
    bool written;
  } cases[] = {
      {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false},                          // 0444
      {fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write | fs::perms::others_write, false},  // 0462
      {fs::perms::owner_read | fs::perms::owner_write, true},                                                    // 0600
      {fs::perms::owner_write, true},                                                                            // 0200
  };
  for (const auto& c : cases) {
    test::PluginEnvironment env;
    const std::string log = env.PluginFolder() + "Sparrel.log";
    platform::WriteFileAtomic(log, "before\r\n");
    fs::permissions(log, c.mode);
    EXPECT_EQ(platform::IsReadOnly(log), !c.written);
    EXPECT_EQ(WriteLog(" [Test]line", env.PluginFolder(), true), c.written ? 0 : 1);
    fs::permissions(log, fs::perms::owner_all);
    EXPECT_EQ(platform::ReadFile(log).value(), c.written ? "before\r\n2026/12/15 9:30:00 [Test]line\r\n" : "before\r\n")
        << static_cast<int>(c.mode);
  }
}

TEST(ReadOnlyLog, AStartKeepsItAndWritesNoLine) {
  test::PluginEnvironment env;
  const std::string folder = env.PluginFolder();
  platform::WriteFileAtomic(folder + "Sparrel.ini", "[Set]\r\nFirstBoot=No\r\n[Debug]\r\nLogging=True\r\n");
  platform::WriteFileAtomic(folder + "Sparrel.log", "kept\r\n");
  ASSERT_TRUE(platform::SetReadOnly(folder + "Sparrel.log", true));
  ASSERT_EQ(OnStart(), 0);
  EXPECT_EQ(OnExit(), 0);
  EXPECT_TRUE(platform::IsReadOnly(folder + "Sparrel.log"));
  EXPECT_EQ(platform::ReadFile(folder + "Sparrel.log").value(), "kept\r\n");
  EXPECT_EQ(platform::ReadFile(folder + "Sparrel.lbk").value(), "kept\r\n");  // the backup is still made

  // Made writable again, the next start backs it up and logs as usual.
  ASSERT_TRUE(platform::SetReadOnly(folder + "Sparrel.log", false));
  ASSERT_EQ(OnStart(), 0);
  EXPECT_EQ(OnExit(), 0);
  const std::string log = platform::ReadFile(folder + "Sparrel.log").value();
  EXPECT_NE(log.find(" Welcome! K2 Plugins Sparrel Logging Mode."), std::string::npos);
  EXPECT_EQ(log.find("kept"), std::string::npos);
}

}  // namespace
}  // namespace sparrel
