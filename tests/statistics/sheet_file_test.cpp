// The year's statistics file at start-up: a damaged sheet is put aside under
// a backup name before a new sheet replaces it.
#include <gtest/gtest.h>

#include "tests/support/plugin_environment.hpp"
#include "platform/files.hpp"
#include "plugin/filter/statistics.hpp"

namespace sparrel {
namespace {

class SheetFileTest : public ::testing::Test {
 protected:
  SheetFileTest() { CurrentSettings().logging = "True"; }
  std::string File(const std::string& name) const { return env.PluginFolder() + name; }
  std::string LogText() const { return platform::ReadFile(File("Sparrel.log")).value_or(""); }
  std::string Backup() const { return DamagedSheetBackupPath(ReportFilePath(2026), platform::clock().Now()); }
  test::PluginEnvironment env;
};

TEST_F(SheetFileTest, DamagedSheetIsRenamedToABackupBeforeANewOneReplacesIt) {
  ReportSheet written = MakeReportSheet(2026);
  written.cells[kRowSpam][1] = "5";
  const std::string damaged[] = {
      "No,1,2\r\nDate,2025/01/01,2025/01/02\r\n",  // another year's sheet under this year's name
      // what the old writer made of a cell holding a comma and a quote
      ReportSheetToCsv(written).substr(0, 40) + "\"a,\"b\",c\r\n" + ReportSheetToCsv(written).substr(40),
  };
  for (const auto& text : damaged) {
    platform::RemoveFile(Backup());
    platform::WriteFileAtomic(ReportFilePath(2026), text);
    LoadReportSheetAtStart();
    EXPECT_NE(LogText().find(" [Start]csv Crash!"), std::string::npos);
    EXPECT_EQ(platform::ReadFile(Backup()).value_or("(none)"), text);
    EXPECT_EQ(Statistics().year, 2026);
    EXPECT_EQ(Statistics().cells[kRowSpam][1], "0");
    EXPECT_TRUE(ParseReportSheet(platform::ReadFile(ReportFilePath(2026)).value_or(""), 2026).has_value());
  }
}

TEST_F(SheetFileTest, DamagedSheetThatCannotBePutAsideIsNeverWrittenOver) {
  const std::string text = "No,1,2\r\nDate,2025/01/01,2025/01/02\r\n";
  platform::WriteFileAtomic(ReportFilePath(2026), text);
  platform::CreateFolders(Backup());  // the backup name is taken by a folder
  LoadReportSheetAtStart();
  EXPECT_NE(LogText().find(" [Start]csv Backup Error!"), std::string::npos);
  EXPECT_TRUE(Statistics().damagedFileKept);
  EXPECT_FALSE(SaveReportSheet(ReportFilePath(2026)));
  EXPECT_EQ(platform::ReadFile(ReportFilePath(2026)).value(), text);
}

}  // namespace
}  // namespace sparrel
