/*
 * Tests FinishRetrieve, which ends a mail retrieval. The first case covers a call refused during
 * start-up, which changes no flag, count or sheet cell. The second covers a normal end: the day's
 * column of the report sheet gets the counts and ratio, the year's report file and Sparrel.spm are
 * written, the hit sound plays, and the retrieval flags and spam count are reset. The fixture
 * turns logging on and loads the year's sheet before each case, so Statistics() and Sparrel.log
 * exist when the tests read them.
 */
#include "plugin/app/retrieval_end.hpp"

#include <gtest/gtest.h>

#include "tests/support/plugin_environment.hpp"
#include "platform/files.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/filter/statistics.hpp"

namespace sparrel {
namespace {

class RetrievalEndTest : public ::testing::Test {
 protected:
  RetrievalEndTest() {
    // Without logging on, nothing reaches Sparrel.log, and every find on LogText() would miss.
    CurrentSettings().logging = "True";
    // Fills Statistics() with this year's sheet, so Cell can index the cells before any retrieval
    // has finished.
    LoadReportSheetAtStart();
  }
  std::string File(const std::string& name) const { return env.PluginFolder() + name; }
  std::string LogText() const { return platform::ReadFile(File("Sparrel.log")).value_or(""); }
  const std::string& Cell(int row) const { return Statistics().cells[row][TodayColumn()]; }

  test::PluginEnvironment env;
};

TEST_F(RetrievalEndTest, RefusedWhileStartingUp) {
  State().flags.startupInProgress = true;
  State().flags.retrievalInProgress = true;
  State().retrieval.retrievalSpamCount = 1;
  // A refused call still returns 0; only the log line and the unchanged state show that it was
  // refused.
  EXPECT_EQ(FinishRetrieve(2), 0);
  EXPECT_NE(LogText().find(" [FinishRetrive]Not Start..."), std::string::npos);
  EXPECT_TRUE(State().flags.retrievalInProgress);
  EXPECT_EQ(Cell(kRowReceived), "0");
}

TEST_F(RetrievalEndTest, CountsTheDaySavesLearnedSpamPlaysTheSoundAndEndsTheRetrieval) {
  const std::string sound = File("hit.wav");
  platform::WriteFileAtomic(sound, "RIFF");
  CurrentSettings().hitSpamSound = "True";
  SettingsModel().SetSoundFile(sound);
  // The report file is deleted, so the check that it exists afterwards proves that FinishRetrieve
  // writes a new one.
  platform::RemoveFile(ReportFilePath(2026));  // removed while the host ran
  auto& r = State().retrieval;
  r.learnedDuringRetrieval = true;
  r.retrievalSpamCount = 1;
  State().flags.retrievalInProgress = State().flags.pendingMove = true;

  EXPECT_EQ(FinishRetrieve(2), 0);
  // Received is the 2 passed in plus the 1 spam counted during retrieval, giving 3. The ratio is 1
  // of 3, or 33.3%, which is raised to the next whole number, 34.
  EXPECT_EQ(std::tie(Cell(kRowReceived), Cell(kRowSpam), Cell(kRowRatio)),
            std::tie("3", "1", "34"));
  EXPECT_EQ(Statistics().totalSpam, 1);
  EXPECT_EQ(Statistics().totalReceived, 3);
  EXPECT_TRUE(platform::FileExists(ReportFilePath(2026)));
  EXPECT_TRUE(platform::FileExists(File("Sparrel.spm")));
  EXPECT_EQ(env.ui.sounds, std::vector<std::string>{sound});
  EXPECT_FALSE(r.learnedDuringRetrieval || State().flags.pendingMove || State().flags.retrievalInProgress);
  EXPECT_EQ(r.retrievalSpamCount, 0);
  const std::string log = LogText();
  for (const char* line : {" [FinishRetrive]Start", " [FinishRetrive]Now Report Sheet2026",
                           " [FinishRetrive]New Report Sheet Write...", " [FinishRetrive]OK RcvCount:2:SpamCount:1"})
    EXPECT_NE(log.find(line), std::string::npos) << line;

  // A retrieval without spam plays nothing and keeps the day's ratio in step.
  EXPECT_EQ(FinishRetrieve(1), 0);
  // The spam count was reset to 0, so only 1 is added: 4 received, 1 spam, and 1/4 is exactly 25%.
  EXPECT_EQ(std::tie(Cell(kRowReceived), Cell(kRowSpam), Cell(kRowRatio)), std::tie("4", "1", "25"));
  EXPECT_EQ(env.ui.sounds.size(), 1u);
}

}  // namespace
}  // namespace sparrel
