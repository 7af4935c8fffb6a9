// A new user's first runs: kestrix-sim with the plug-in, as the README's
// first run has them, and the day's statistics they leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/profile.hpp"
#include "platform/clock.hpp"
#include "sim_session.hpp"
#include "tests/support/list_server_process.hpp"

namespace sparrel {
namespace {

std::string Sample(const std::string& name) { return std::string(SPARREL_SAMPLES) + "/" + name; }

// The exit status of a run. The sanitizers' leak report at exit would replace it.
int Status(const test::SimSession& sim, const std::string& args, std::string* out = nullptr) {
  int status = -1;
  const std::string text = sim.Run(args, &status);
  if (out) *out = text;
  return status;
}

// Today's SpamMail, ReciveMail and Ratio(%) cells of this year's statistics sheet.
std::string TodaysStatistics(const test::SimSession& sim) {
  const auto now = platform::SystemClock().Now();
  std::ifstream csv(sim.PluginFile("Sparrel" + std::to_string(now.year) + ".csv"), std::ios::binary);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(csv, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  char today[16];
  std::snprintf(today, sizeof today, "%04d/%02d/%02d", now.year, now.month, now.day);
  if (rows.size() < 5) return "no sheet";
  for (std::size_t c = 1; c < rows[1].size(); ++c)
    if (rows[1][c] == today)
      return rows[2][0] + "=" + rows[2][c] + " " + rows[3][0] + "=" + rows[3][c] + " " + rows[4][0] + "=" + rows[4][c];
  return "no column for today";
}

// The plug-in counts the spam its filter moved; the mail client counts the
// rest, so the day's received count holds every retrieved mail once.
TEST(FirstRunE2E, TheStatisticsCountEveryRetrievedMailOnce) {
  test::SimSession sim;
  sim.environment = "ASAN_OPTIONS=detect_leaks=0 ";
  sim.PrepareStartedPlugin();
  // Two plain mails and an unsolicited advertisement, which the subject
  // marker catches without any training.
  ASSERT_EQ(Status(sim, "retrieve " + Sample("01-ham-meeting.eml") + " " + Sample("06-jp-unsolicited-ad.eml") + " " +
                            Sample("03-ham-invoice.eml")),
            0);
  EXPECT_EQ(TodaysStatistics(sim), "SpamMail=1 ReciveMail=3 Ratio(%)=34");
  ASSERT_EQ(Status(sim, "retrieve " + Sample("06-jp-unsolicited-ad.eml")), 0);
  EXPECT_EQ(TodaysStatistics(sim), "SpamMail=2 ReciveMail=4 Ratio(%)=50");
}

// The README's first run: the plug-in pointed at a list server learns,
// catches the plain spam and carries out commands; a command it refuses
// makes the run fail.
TEST(FirstRunE2E, ThePluginPointedAtTheListServerLearnsFiltersAndCarriesOutCommands) {
  test::SimSession sim;
  test::ListServerProcess server("203.0.113.77\n203.0.113.200\n");
  sim.environment = "ASAN_OPTIONS=detect_leaks=0 KESTRIX_OPENER=echo ";
  ASSERT_EQ(Status(sim, "tick 1"), 0);  // the first start prepares the settings
  // Without the server every command is refused.
  std::string out;
  EXPECT_EQ(Status(sim, "run 'Spam登録状況調査' --select all", &out), 2);
  EXPECT_NE(out.find("run: a plug-in showed an error box"), std::string::npos) << out;

  const std::string ini = sim.PluginFile("Sparrel.ini");
  platform::WriteProfileValue(ini, "Set", "WakeOn", "On");
  platform::WriteProfileValue(ini, "Debug", "VersionPageURL", server.VersionPageUrl());
  platform::WriteProfileValue(ini, "Debug", "CheckRequestHost", server.HostAndPort());
  sim.environment += "KESTRIX_OFFLINE=0 ";
  for (const std::string kind : {"spam", "clean"}) {
    const auto folder = std::filesystem::path(sim.Data()) / "Main.mb" / ("Training-" + kind);
    std::filesystem::create_directories(folder);
    for (const auto& f : std::filesystem::directory_iterator(std::string(SPARREL_TRAINING) + "/" + kind))
      std::filesystem::copy_file(f.path(), folder / f.path().filename());
  }
  EXPECT_EQ(Status(sim, "run '複数選択中のメールをSpam学習(&U)' --select all --folder Training-spam"), 0);
  EXPECT_EQ(Status(sim, "run '複数選択中のメールをClean学習(&V)' --select all --folder Training-clean"), 0);
  const auto settings = platform::Profile::Load(ini);
  EXPECT_EQ(settings.Get("Set", "SpamMailCount", ""), "12");
  EXPECT_EQ(settings.Get("Set", "WhiteMailCount", ""), "12");

  ASSERT_EQ(Status(sim, "retrieve " + Sample("02-spam-pills.eml") + " " + Sample("04-spam-lottery.eml") + " " +
                            Sample("01-ham-meeting.eml"),
                   &out),
            0);
  EXPECT_NE(out.find("\t" + Sample("02-spam-pills.eml") + "\tX-Sparrel-Result: spam X-Sparrel-BLIP: 203.0.113.77"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\t" + Sample("04-spam-lottery.eml") + "\tX-Sparrel-Result: spam X-Sparrel-BayesResult: "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\t" + Sample("01-ham-meeting.eml") + "\tX-Sparrel-Result: none"), std::string::npos) << out;
  EXPECT_EQ(Status(sim, "run 'Spam登録状況調査' --select 'Main.mb\\!Trash\\00000001.eml'", &out), 0) << out;
  EXPECT_NE(out.find(server.BaseUrl() + "/situation.cgi?IP="), std::string::npos) << out;
}

}  // namespace
}  // namespace sparrel
