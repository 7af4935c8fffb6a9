// sparrel-tool's commands as a user meets them: the help, a file that is not
// a mail, and a plug-in folder that has learned nothing yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "sim_session.hpp"
#include "tests/support/sparrel_tool.hpp"

namespace sparrel {
namespace {

namespace fs = std::filesystem;

// A scratch folder with an empty plug-in folder in it.
struct Folder {
  // A random number in the name keeps the folders of concurrent runs apart; a clash is not
  // checked.
  fs::path path = fs::temp_directory_path() / ("sparrel-tool-e2e-" + std::to_string(std::random_device{}()));
  std::string plugin = (path / "plugin").string();
  Folder() { fs::create_directories(plugin); }
  ~Folder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Binary mode keeps the text's CRLF line ends as given; the answer is the full path to pass to
  // the tool.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
    return (path / name).string();
  }
};

const char kSpam[] = "From: deals@promo.example\r\nSubject: casino jackpot bonus\r\n\r\nclaim your casino jackpot bonus now\r\n";

TEST(ToolCommands, HelpDescribesEveryCommandAndScoringMethod) {
  // Each test is skipped, not failed, when the tool was not built.
  if (!test::SparrelToolBuilt()) GTEST_SKIP() << "sparrel-tool not built";
  int status = -1;
  const std::string out = test::RunSparrelTool({"--help"}, &status);
  EXPECT_EQ(status, 0);
  for (const char* text : {"tokens MAILFILE", "score MAILFILE --plugin-folder DIR", "learn spam|clean --plugin-folder DIR",
                           "PG  Paul Graham", "GR  Gary Robinson", "GF  Gary Robinson-Fisher", "Exit status"})
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
}

TEST(ToolCommands, LearnNamesTheFilesThatAreNoMailAndLearnsTheRest) {
  if (!test::SparrelToolBuilt()) GTEST_SKIP() << "sparrel-tool not built";
  Folder dir;
  const std::string& plugin = dir.plugin;
  const std::string mail = dir.Write("spam.eml", kSpam);
  const std::string empty = dir.Write("empty.eml", "");
  const std::string text = dir.Write("notes.txt", "just some notes\nwithout a header\n");
  int status = -1;
  // The two non-mails surround the real mail, so the tool must go on past a bad file in either
  // position.
  const std::string out =
      test::RunSparrelTool({"learn", "spam", "--plugin-folder", plugin, empty, mail, text}, &status);
  // Exit status 1 reports the rejected files even though the one real mail is learned; the count
  // "1 of 1" leaves the non-mails out.
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find(empty + " is not a mail"), std::string::npos) << out;
  EXPECT_NE(out.find(text + " is not a mail"), std::string::npos) << out;
  EXPECT_NE(out.find("learned 1 of 1 mails as spam"), std::string::npos) << out;
}

TEST(ToolCommands, ScoreWithoutTrainingDataGivesNoVerdict) {
  if (!test::SparrelToolBuilt()) GTEST_SKIP() << "sparrel-tool not built";
  Folder dir;
  const std::string& plugin = dir.plugin;
  const std::string mail = dir.Write("spam.eml", kSpam);
  int status = -1;
  std::string out = test::RunSparrelTool({"score", mail, "--plugin-folder", plugin}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("no training data in " + plugin), std::string::npos) << out;
  // Without training data no score line is printed at all.
  EXPECT_EQ(out.find("score "), std::string::npos) << out;
  // Once a mail is learned there is a score and a verdict.
  test::RunSparrelTool({"learn", "spam", "--plugin-folder", plugin, mail});
  out = test::RunSparrelTool({"score", mail, "--plugin-folder", plugin}, &status);
  EXPECT_EQ(status, 0) << out;
  // A prefix match: any verdict printed starting with 0.9 passes.
  EXPECT_NE(out.find("(Judge 0.9"), std::string::npos) << out;
}

}  // namespace
}  // namespace sparrel
