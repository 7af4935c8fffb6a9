// The built package installed into kestrix-sim with the built programs, as a
// person does it: kestrix-sim registers itself, "nestwing Sparrel" installs,
// kestrix-sim runs the plug-in from where it was put, and the uninstaller
// removes every file the plug-in made.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "layout.hpp"
#include "platform/file_names.hpp"
#include "platform/main_window.hpp"
#include "tests/support/command_words.hpp"

namespace nestwing::test {
namespace {

struct Result {
  int status = -1;
  std::string output;
};

// Runs `program` with the words of `arguments` and the layout's environment;
// its output with its errors, unless it is left to go where ours goes (a
// program that starts the mail client: the client would hold the output open).
Result Start(const fs::path& program, const std::string& arguments, platform::ProgramArguments::Form form,
             bool capture = true) {
  platform::ChildProcess child;
  child.SetArgumentForm(form);
  std::string error;
  if (!child.Start(program.string(), sparrel::test::SplitWords(arguments),
                   capture ? platform::ChildProcess::Output::CaptureWithErrors : platform::ChildProcess::Output::Inherit,
                   &error))
    return {-1, error};
  std::string output = child.ReadAllOutput();
  return {child.Wait().value_or(-1), std::move(output)};
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(SPARREL_BIN_DIR) / ProgramFile("kestrix-sim"), l.Prog() / HostProgramName(),
                  fs::copy_options::overwrite_existing);
    // The programs' own libraries (none when they are linked in) go beside
    // them, where Windows looks for them.
    for (const auto& e : fs::directory_iterator(SPARREL_BIN_DIR))
      if (e.is_regular_file() && platform::SameNameNoCase(e.path().extension().string(), platform::kLibraryExtension))
        fs::copy_file(e.path(), l.Prog() / e.path().filename(), fs::copy_options::overwrite_existing);
    l.Setenv("KESTRIX_OFFLINE", "1");
    ASSERT_EQ(Sim("register").status, 0);
  }
  // A mail client started by a test that failed half-way is asked to close.
  void TearDown() override {
    platform::RequestWindowClose(kHostWindowClass);
    for (int i = 0; i < 100 && platform::WindowClassOpen(kHostWindowClass); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // kestrix-sim reads its command texts as UTF-8, Nestwing in the platform's form.
  Result Sim(const std::string& args) {
    return Start(l.Prog() / HostProgramName(), "--data '" + l.Data().string() + "' --answer yes " + args,
                 platform::ProgramArguments::Form::Utf8);
  }
  Result Nestwing(const fs::path& folder, const std::string& args, bool capture = true) {
    return Start(folder / ProgramFile("nestwing"), args, platform::ProgramArguments::Form::Platform, capture);
  }
  std::vector<std::string> PluginFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(l.Prog() / "PlugIns")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  Layout l;
};

TEST_F(EndToEnd, InstallRunAndUninstallSparrel) {
  auto run = Nestwing(SPARREL_PACKAGE_DIR, "--answer next --answer finish Sparrel");
  ASSERT_EQ(run.status, kFinished) << run.output;
  std::vector<std::string> package{"Sparrel.txt", "Sparrel_en.txt", "help", kLibrary};
  std::sort(package.begin(), package.end());
  EXPECT_EQ(PluginFiles(), package);
  EXPECT_TRUE(fs::exists(l.Prog() / "PlugIns" / "help" / "90.html"));
  EXPECT_TRUE(fs::exists(l.Prog() / "Sparrel.pul"));
  EXPECT_TRUE(fs::exists(l.Prog() / ProgramFile("nestwing")));

  // kestrix-sim loads the plug-in from its own PlugIns folder; the first start
  // prepares the settings, the second filters a retrieved mail.
  run = Sim("tick 1");
  EXPECT_NE(run.output.find("loaded " + kLibrary + " from " + (l.Prog() / "PlugIns" / kLibrary).string()),
            std::string::npos)
      << run.output;
  run = Sim("retrieve '" SPARREL_SAMPLES "/01-ham-meeting.eml'");
  EXPECT_NE(run.output.find("retrieved 1 of 1 messages"), std::string::npos) << run.output;
  const auto made = PluginFiles();
  EXPECT_TRUE(std::find(made.begin(), made.end(), "Sparrel.ini") != made.end()) << run.output;
  // What a plug-in in long use has made besides (its databases, lists, logs,
  // backups and the statistics of other years).
  for (const char* name : {"Sparrel.log", "Sparrel.lbk", "Sparrel.log.txt", "Sparrel.tld", "Sparrel.ulb", "Sparrel.ult",
                           "Sparrel.whi", "Sparrel.wh2", "Sparrel.spm", "Sparrel.cln", "Sparrel.spm.bak",
                           "Sparrel.cln.bak", "Sparrel.dat", "Sparrel.dif", "Sparrel1970.csv", "Sparrel2031.csv"})
    WriteText(l.Prog() / "PlugIns" / name, "made by the plug-in");
  const auto files = PluginFiles();

  run = Nestwing(l.Prog(), "--answer Sparrel --answer u --answer yes --answer close");
  EXPECT_EQ(run.status, kFinished) << run.output;
  EXPECT_FALSE(fs::exists(l.Prog() / "PlugIns")) << "left behind: " << ::testing::PrintToString(files);
  EXPECT_FALSE(fs::exists(l.Prog() / "Sparrel.pul"));
}

TEST_F(EndToEnd, RunK2StartsTheHostAndTheUninstallerClosesIt) {
  auto run = Nestwing(SPARREL_PACKAGE_DIR, "--answer d --answer next --answer r --answer finish Sparrel", false);
  ASSERT_EQ(run.status, kFinished) << run.output;
  // The started mail client opens its main window.
  for (int i = 0; i < 200 && !platform::WindowClassOpen(kHostWindowClass); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(platform::WindowClassOpen(kHostWindowClass)) << run.output;

  run = Nestwing(l.Prog(), "--answer yes --answer 1 --answer u --answer yes");
  EXPECT_NE(run.output.find("K2 is running now."), std::string::npos) << run.output;
  EXPECT_FALSE(platform::WindowClassOpen(kHostWindowClass));
  EXPECT_FALSE(fs::exists(l.Data() / "Sparrel.pul")) << run.output;
  EXPECT_FALSE(fs::exists(l.Data() / "PlugIns" / kLibrary));
}

TEST_F(EndToEnd, HelpExplainsBothRoles) {
  const auto run = Nestwing(SPARREL_PACKAGE_DIR, "--help");
  EXPECT_EQ(run.status, kStoppedEarly);
  for (const char* part : {"usage: nestwing [OPTIONS] NAME", "--answer TEXT", "uninstaller:", "Exit status"})
    EXPECT_NE(run.output.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace nestwing::test
