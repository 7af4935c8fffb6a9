// Installing against a mail client's layout in a temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "installer/installation.hpp"
#include "layout.hpp"
#include "platform/file_names.hpp"
#include "platform/main_window.hpp"
#include "platform/user_language.hpp"

namespace nestwing::test {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Install, IntoTheProgramFolderRecordsAndCopiesTheUninstaller) {
  Layout l;
  l.SparrelPackage();
  const auto run = l.Install({"next", "finish"});
  EXPECT_EQ(run.exitCode, kFinished);
  EXPECT_TRUE(Has(run.transcript, "The installation of Sparrel is started.")) << run.transcript;
  const fs::path plugins = l.Prog() / "PlugIns";
  EXPECT_EQ(ReadText(plugins / kLibrary), "library v2");
  EXPECT_EQ(ReadText(plugins / "Sparrel.txt"), "readme ja");
  EXPECT_EQ(ReadText(plugins / "Sparrel_en.txt"), "readme en");  // the readme is always installed
  const std::string p = l.Folder(plugins);
  EXPECT_EQ(ReadText(l.Prog() / "Sparrel.pul"),
            "[General]\r\nName=Sparrel\r\nReadme=Sparrel_en.txt\r\n[DelFiles]\r\n0=" + p + "" + kLibrary + "\r\n1=" + p +
                "Sparrel.txt\r\n2=" + p + "Sparrel_en.txt\r\n3=" + p + "Sparrel.ini\r\n4=" + p + "Sparrel.log\r\n5=" + p +
                "Sparrel2025.csv\r\n");
  EXPECT_EQ(ReadText(l.Prog() / "nestwing"), Layout::Program("1.0.0.0"));
  EXPECT_TRUE(Has(run.transcript, "please run Nestwing.exe in " + l.Folder(l.Prog())));
  EXPECT_EQ(l.Opened(), p + "Sparrel_en.txt\n");
  EXPECT_FALSE(fs::exists(l.Data() / "Sparrel.pul"));
  // No temporary copies are left behind.
  for (const auto& e : fs::directory_iterator(plugins)) EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos);
}

TEST(Install, UpdatePreselectsWhereItIsAndJapaneseTexts) {
  Layout l;
  l.Setenv("LANG", "ja_JP.UTF-8");
  if (platform::UserLanguage() != "JPN")
    GTEST_SKIP() << "the user's language is the system's setting here, not the locale's variables";
  l.SparrelPackage();
  WriteText(l.Data() / "PlugIns" / UpperCase(kLibrary), "old");  // names compare without regard to case
  auto run = l.Install({"cancel"});
  EXPECT_EQ(run.exitCode, kStoppedEarly);
  EXPECT_TRUE(Has(run.transcript, "Sparrel のアップデートを開始します。")) << run.transcript;
  EXPECT_TRUE(Has(run.transcript, "( ) [k] K2インストールフォルダの下のpluginsフォルダに(K)  (disabled)"));
  EXPECT_TRUE(Has(run.transcript, "(*) [d] データフォルダの下のpluginsフォルダに(D)"));

  // Installed under both roots: the program folder wins, the data folder's choice is disabled.
  WriteText(l.Prog() / "PlugIns" / kLibrary, "old");
  run = l.Install({"d", "next", "finish"});
  EXPECT_TRUE(Has(run.transcript, "(*) [k] K2インストールフォルダの下のpluginsフォルダに(K)\n"));
  EXPECT_TRUE(Has(run.transcript, "データフォルダの下のpluginsフォルダに(D)  (disabled)"));
  EXPECT_EQ(ReadText(l.Prog() / "PlugIns" / kLibrary), "library v2");
  EXPECT_EQ(ReadText(l.Data() / "PlugIns" / UpperCase(kLibrary)), "old");
  EXPECT_EQ(l.Opened(), l.Folder(l.Prog() / "PlugIns") + "Sparrel.txt\n");  // the Japanese readme
}

TEST(Install, ReinstallOverAnUpperCaseFileKeepsItsName) {
  Layout l;
  l.SparrelPackage();
  WriteText(l.Data() / "PlugIns" / UpperCase(kLibrary), "old");
  const auto run = l.Install({"next"});  // in-data-folder is preselected
  EXPECT_EQ(run.exitCode, kFinished);
  EXPECT_EQ(ReadText(l.Data() / "PlugIns" / UpperCase(kLibrary)), "library v2");
  // One file of that name, spelled as before (a file system that ignores case
  // would find it under either spelling).
  std::vector<std::string> spellings;
  for (const auto& e : fs::directory_iterator(l.Data() / "PlugIns"))
    if (platform::SameNameNoCase(e.path().filename().string(), kLibrary)) spellings.push_back(e.path().filename().string());
  EXPECT_EQ(spellings, std::vector<std::string>{UpperCase(kLibrary)});
  EXPECT_TRUE(Has(ReadText(l.Data() / "Sparrel.pul"), "0=" + l.Folder(l.Data() / "PlugIns") + UpperCase(kLibrary) + "\r\n"));
}

TEST(Install, ExtractionOnlyNeedsAnExistingFolderAndRecordsNothing) {
  Layout l;
  l.SparrelPackage();
  fs::create_directories(l.Root() / "unpacked");
  const auto run = l.Install({"e", "next", "folder " + (l.Root() / "missing").string(), "next",
                              "folder " + (l.Root() / "unpacked").string(), "next", "finish"});
  EXPECT_EQ(run.exitCode, kFinished);
  EXPECT_TRUE(Has(run.transcript, "(!) Specify a folder. ")) << run.transcript;
  EXPECT_TRUE(Has(run.transcript, "(!) The folder not found."));
  EXPECT_EQ(ReadText(l.Root() / "unpacked" / kLibrary), "library v2");
  EXPECT_FALSE(fs::exists(l.Prog() / "Sparrel.pul"));
  EXPECT_FALSE(fs::exists(l.Prog() / "nestwing"));
  EXPECT_FALSE(fs::exists(l.Prog() / "PlugIns"));
}

TEST(Install, WithoutTheHostsEntryOnlyExtractionIsPossible) {
  Layout l;
  l.SparrelPackage();
  l.ForgetHost();
  fs::create_directories(l.Root() / "unpacked");
  // The browser is cancelled (an empty answer): K2's folder stays unknown.
  auto run = l.Install({"", "k", "d", "folder " + (l.Root() / "unpacked").string(), "next", "finish"});
  EXPECT_TRUE(Has(run.transcript, "[browse] Specify K2's folder.")) << run.transcript;
  EXPECT_TRUE(Has(run.transcript, "(*) [e] Extraction only."));
  EXPECT_TRUE(Has(run.transcript, "Install to the PlugIns folder under a K2's folder.  (disabled)"));
  EXPECT_TRUE(fs::exists(l.Root() / "unpacked" / kLibrary));
  EXPECT_FALSE(fs::exists(l.Prog() / "PlugIns"));
  EXPECT_FALSE(fs::exists(l.Data() / "Sparrel.pul"));

  // A folder without the mail client's program is not accepted; one with it is.
  run = l.Install({l.Root().string(), "cancel"});
  EXPECT_TRUE(Has(run.transcript, "(*) [e] Extraction only."));
  // A queued answer that names no folder was meant for another box.
  run = l.Install({"yes", "next", "finish"});
  EXPECT_EQ(run.exitCode, kStoppedEarly);
  EXPECT_TRUE(Has(run.transcript, "The answer \"yes\" fits no choice of the box \"[browse] Specify K2's folder.\".")) << run.transcript;
  run = l.Install({l.Prog().string(), "next", "finish"});
  EXPECT_TRUE(fs::exists(l.Prog() / "PlugIns" / kLibrary));
  EXPECT_TRUE(fs::exists(l.Prog() / "Sparrel.pul"));
}

TEST(Install, BareNameFallbackKeepsTheSubfolder) {
  Layout l;
  l.Package("[General]\nName=P\n[Files]\n1=p.so\n2=sub\\x.dat\n3=doc\\missing.txt\n",
            {{"p.so", "lib"}, {"x.dat", "data"}});
  const auto run = l.Nestwing("Sparrel.inf", {"next", "finish"}, l.Pkg());
  EXPECT_EQ(run.exitCode, kFinished) << run.transcript;
  EXPECT_EQ(ReadText(l.Prog() / "PlugIns" / "sub" / "x.dat"), "data");
  // A file that is nowhere is skipped without a message but still recorded.
  EXPECT_FALSE(Has(run.transcript, "(!)"));
  EXPECT_TRUE(Has(ReadText(l.Prog() / "Sparrel.pul"), "2=" + l.Folder(l.Prog() / "PlugIns") + "doc" + platform::kSeparator + "missing.txt"));
}

TEST(Install, MissingPackageStopsWithItsName) {
  Layout l;
  const auto run = l.Install({});
  EXPECT_EQ(run.exitCode, kStoppedEarly);
  EXPECT_TRUE(Has(run.transcript, "[box K2 PlugIn Installer] (x) File: Sparrel.inf is not found.")) << run.transcript;
}

// Two ways an update fails: a copy cannot be staged (a file stands where its
// folder must be made), or the main file cannot be replaced when the files
// are put in place (the mail client holds it; here a folder takes its place
// at the last moment), after the new record was already written.
TEST(Install, FailedCopyLeavesTheOldInstallationAndItsRecord) {
  for (const bool whenPlacing : {false, true}) {
    Layout l;
    l.SparrelPackage();
    ASSERT_EQ(l.Install({"next", "finish"}).exitCode, kFinished);
    const auto before = Snapshot(l.Prog());
    l.Package("[General]\nName=Sparrel\n[Files]\n1=" + kLibrary + "\n2=sub\\x.dat\n",
              {{kLibrary, "library v3"}, {"x.dat", "x"}});
    const fs::path main = l.Prog() / "PlugIns" / kLibrary;
    if (!whenPlacing) WriteText(l.Prog() / "PlugIns" / "sub", "in the way");
    SetStepProbe([&](const std::string& step, const std::string& path) {
      if (!whenPlacing || step != "place" || path != main.string()) return;
      fs::rename(main, l.Root() / "held.so");
      fs::create_directories(main / "held");
    });
    const auto run = l.Install({"next", "finish"});
    SetStepProbe({});
    EXPECT_TRUE(Has(run.transcript, "(!) Installation Failed.")) << run.transcript;
    EXPECT_TRUE(Has(run.transcript, "Installation completed."));  // the wizard still moves on
    if (whenPlacing) {
      fs::remove_all(main);
      fs::rename(l.Root() / "held.so", main);
    }
    auto after = Snapshot(l.Prog());
    after.erase((l.Prog() / "PlugIns" / "sub").string());
    EXPECT_EQ(after, before) << whenPlacing;
  }
}

TEST(Install, RunningHostIsAskedToCloseFirst) {
  Layout l;
  l.SparrelPackage();
  const platform::MainWindow host(kHostWindowClass);
  auto run = l.Install({"no"});
  EXPECT_EQ(run.exitCode, kStoppedEarly);
  EXPECT_TRUE(Has(run.transcript, "[box K2 PlugIn Installer] (?) K2 is running now.\n    Terminate it? [Yes/No]"));
  EXPECT_FALSE(fs::exists(l.Prog() / "PlugIns"));
  EXPECT_FALSE(host.CloseRequested());

  // Yes: the close request goes out; this window never closes, so the wait
  // runs its full 10 s and 5 s more on the test's clock.
  const auto tick = l.Clock().TickCount();
  run = l.Install({"yes", "next", "finish"});
  EXPECT_TRUE(host.CloseRequested());
  EXPECT_GE(l.Clock().TickCount() - tick, kCloseWaitMs + kAfterCloseMs);
  EXPECT_EQ(run.exitCode, kFinished);
  EXPECT_TRUE(fs::exists(l.Prog() / "PlugIns" / kLibrary));
}

TEST(Install, ShortcutOnTheDesktopAndStartingTheHost) {
  Layout l;
  if (platform::SpecialFolderPath(platform::SpecialFolder::Desktop) != l.Folder(l.Root() / "home" / "Desktop"))
    GTEST_SKIP() << "the desktop is the system's own folder here: a test cannot put one of its own in its place";
  l.SparrelPackage();
  auto run = l.Install({"next", "m", "finish"});
  const std::string entry = ReadText(l.Root() / "home" / "Desktop" / "K2 Plugin Uninstaller.desktop");
  EXPECT_TRUE(Has(entry, "Exec=\"" + (l.Prog() / "nestwing").string() + "\"\n")) << entry;
  EXPECT_TRUE(Has(entry, "Path=" + l.Folder(l.Prog()) + "\n"));

  fs::remove_all(l.Root() / "home" / "Desktop");
  run = l.Install({"next", "shortcut", "finish"});
  EXPECT_TRUE(Has(run.transcript, "(!) Could not create the shortcut.")) << run.transcript;
  EXPECT_EQ(run.exitCode, kFinished);
}

TEST(Install, ANewerUninstallerIsKept) {
  Layout l;
  l.SparrelPackage();
  WriteText(l.Prog() / "nestwing", Layout::Program("1.2.0.0"));
  l.Install({"next", "finish"});
  EXPECT_EQ(ReadText(l.Prog() / "nestwing"), Layout::Program("1.2.0.0"));
  WriteText(l.Prog() / "nestwing", Layout::Program("0.9"));
  l.Install({"next", "finish"});
  EXPECT_EQ(ReadText(l.Prog() / "nestwing"), Layout::Program("1.0.0.0"));
}


// The installation's changes on disk, counted with the step probe.
int InstallSteps() {
  Layout l;
  l.SparrelPackage();
  int steps = 0;
  SetStepProbe([&](const std::string&, const std::string&) { ++steps; });
  l.Install({"next", "finish"});
  SetStepProbe({});
  return steps;
}

// Runs the installation in a child process that ends just before its
// `kill`-th change on disk, as a kill there would end it.
void InstallKilledAt(const Layout& l, int kill) {
  platform::ChildProcess child;
  child.SetEnvironment("NESTWING_TEST_ROOT", l.Root().string());
  child.SetEnvironment("NESTWING_TEST_KILL_AT", std::to_string(kill));
  ASSERT_TRUE(StartChild(child, "install"));
  const std::string output = child.ReadAllOutput();
  ASSERT_EQ(child.Wait(), 9) << "kill " << kill << "\n" << output;
}

// The child's part, when the test program is started as one (see StartChild).
TEST(InstallerChild, PlaysItsRole) {
  const char* role = std::getenv(kChildRole);
  if (!role) GTEST_SKIP() << "plays a child process's part: runs only when a test starts it";
  std::printf("pid %ld\n", platform::CurrentProcessId());
  std::fflush(stdout);
  const std::string part = role;
  if (part == "wait") {
    std::this_thread::sleep_for(std::chrono::minutes(2));  // the parent stops it long before
  } else if (part == "install") {
    // The layout's environment came with the parent's; its clock does not.
    platform::FixedClock clock(platform::DateTime{2025, 6, 1});
    platform::SetClock(&clock);
    const int kill = std::atoi(std::getenv("NESTWING_TEST_KILL_AT"));
    int step = 0;
    SetStepProbe([&](const std::string&, const std::string&) {
      if (step++ == kill) std::_Exit(9);
    });
    RunNestwingIn(fs::path(std::getenv("NESTWING_TEST_ROOT")) / "pkg", "Sparrel", {"next", "finish"});
    SetStepProbe({});
    platform::SetClock(nullptr);
  }
}

// Files whose names mark them as staging copies anywhere below `root`.
std::vector<std::string> StagingCopies(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename().string().find(".~nw") != std::string::npos) found.push_back(e.path().string());
  return found;
}

const std::string kPackageFiles[] = {kLibrary, "Sparrel.txt", "Sparrel_en.txt"};

TEST(InterruptedInstall, AKillAtAnyStepLeavesWhatTheUninstallerRemoves) {
  const int steps = InstallSteps();
  ASSERT_GE(steps, 7);  // three copies staged, uninstaller, record, three put in place (and the record completed)
  for (int kill = 0; kill < steps; ++kill) {
    Layout l;
    l.SparrelPackage();
    InstallKilledAt(l, kill);
    const fs::path plugins = l.Prog() / "PlugIns";
    bool placed = false;
    for (const auto& name : kPackageFiles) placed = placed || fs::exists(plugins / name);
    // Whatever is in place can be removed: the record and the uninstaller came first.
    if (placed) {
      EXPECT_TRUE(fs::exists(l.Prog() / "Sparrel.pul")) << "kill " << kill;
      EXPECT_TRUE(fs::exists(l.Prog() / "nestwing")) << "kill " << kill;
    }
    const bool recorded = fs::exists(l.Prog() / "Sparrel.pul");
    const auto run = l.Uninstall(recorded ? std::deque<std::string>{"sparrel", "u", "yes", "close"}
                                          : std::deque<std::string>{"close"});
    EXPECT_FALSE(Has(run.transcript, "Uninstallation Failed.")) << "kill " << kill << "\n" << run.transcript;
    EXPECT_FALSE(fs::exists(l.Prog() / "Sparrel.pul")) << "kill " << kill;
    // Every file and staging copy is gone; so is the folder, when a record named it.
    EXPECT_TRUE(!fs::exists(plugins) || fs::is_empty(plugins)) << "kill " << kill;
    EXPECT_TRUE(StagingCopies(l.Root()).empty()) << "kill " << kill;
  }
}

TEST(InterruptedInstall, TheNextInstallFinishesWhatAKillLeft) {
  const int steps = InstallSteps();
  for (int kill = 0; kill < steps; ++kill) {
    Layout l;
    l.SparrelPackage();
    InstallKilledAt(l, kill);
    const auto run = l.Install({"next", "finish"});
    EXPECT_FALSE(Has(run.transcript, "Installation Failed.")) << "kill " << kill << "\n" << run.transcript;
    for (const auto& name : kPackageFiles) EXPECT_TRUE(fs::exists(l.Prog() / "PlugIns" / name)) << name;
    const std::string record = ReadText(l.Prog() / "Sparrel.pul");
    EXPECT_TRUE(Has(record, "0=" + l.Folder(l.Prog() / "PlugIns") + kLibrary + "\r\n"));
    EXPECT_FALSE(Has(record, "Unfinished")) << "kill " << kill;
    EXPECT_TRUE(StagingCopies(l.Root()).empty()) << "kill " << kill;
  }
}

TEST(InterruptedInstall, StagingCopiesOfADeadRunAreSweptNeverALiveRunsOnes) {
  Layout l;
  l.SparrelPackage();
  const std::string dead = std::to_string(EndedProcessId());
  const RunningProcess running;
  const std::string live = std::to_string(running.Id());
  ASSERT_NE(running.Id(), 0);
  const fs::path prog = l.Prog() / "PlugIns", data = l.Data() / "PlugIns";
  const fs::path gone[] = {prog / (kLibrary + ".~nw" + dead + ".0.tmp"), prog / "sub" / ("x.dat.~nw" + dead + ".3.tmp"),
                           data / "Sparrel_en.txt.~nw2.tmp"};
  const fs::path kept[] = {prog / ("Sparrel.txt.~nw" + live + ".1.tmp"),  // that process runs
                           prog / "Sparrel_en.txt.~nw2.tmp",  // an older version's, but fresh
                           prog / "notes.~nwx.tmp"};
  for (const auto& p : gone) WriteText(p, "left by a killed run");
  for (const auto& p : kept) WriteText(p, "in use");
  fs::last_write_time(data / "Sparrel_en.txt.~nw2.tmp", fs::file_time_type::clock::now() - std::chrono::hours(2));
  l.Uninstall({"close"});
  for (const auto& p : gone) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;

  // The installer sweeps too, also in an extraction target.
  WriteText(prog / ("Sparrel.txt.~nw" + dead + ".1.tmp"), "left by a killed run");
  fs::create_directories(l.Root() / "somewhere");
  WriteText(l.Root() / "somewhere" / ("Sparrel.txt.~nw" + dead + ".1.tmp"), "left by a killed run");
  l.Install({"e", "folder " + (l.Root() / "somewhere").string(), "next", "finish"});
  EXPECT_FALSE(fs::exists(prog / ("Sparrel.txt.~nw" + dead + ".1.tmp")));
  EXPECT_FALSE(fs::exists(l.Root() / "somewhere" / ("Sparrel.txt.~nw" + dead + ".1.tmp")));
  EXPECT_EQ(ReadText(l.Root() / "somewhere" / "Sparrel.txt"), "readme ja");
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

TEST(Answers, AQueuedAnswerThatFitsNoChoiceStopsTheRunNamingTheBox) {
  const struct {
    bool uninstall, hostRunning;
    std::deque<std::string> answers;
    std::string box;
  } cases[] = {
      {false, false, {"yes", "next", "finish"}, "the box \"K2 PlugIn Installer (1/2)\""},
      {false, true, {"next", "finish"}, "the box \"K2 PlugIn Installer: K2 is running now.\""},
      {false, false, {"next", "reboot", "finish"}, "the box \"K2 PlugIn Installer (2/2)\""},
      {true, false, {"7", "u", "yes"}, "the box \"K2 PlugIn Uninstaller\""},
      {true, false, {"1", "u", "perhaps", "yes"},
       "the box \"K2 PlugIn Uninstaller: The uninstallation of Sparrel is started.\""},
  };
  for (const auto& c : cases) {
    Layout l;
    l.SparrelPackage();
    if (c.uninstall) {
      ASSERT_EQ(l.Install({"next", "finish"}).exitCode, kFinished);
      fs::remove(l.Root() / "opened.txt");
    }
    std::optional<platform::MainWindow> host;
    if (c.hostRunning) host.emplace(kHostWindowClass);
    const auto before = Snapshot(l.Root());
    const auto run = c.uninstall ? l.Uninstall(c.answers) : l.Install(c.answers);
    EXPECT_EQ(run.exitCode, kStoppedEarly) << c.box;
    EXPECT_TRUE(Has(run.transcript, "fits no choice of " + c.box + ".")) << run.transcript;
    EXPECT_FALSE(Has(run.transcript, "no such choice here"));
    if (c.answers[0] != "next" || c.hostRunning) {
      EXPECT_EQ(Snapshot(l.Root()), before) << c.box;
    }
    EXPECT_FALSE(fs::exists(l.Root() / "opened.txt")) << c.box;  // Finish never ran
  }
}

TEST(Answers, ATypedAnswerThatFitsNoChoiceIsAskedAgain) {
  Layout l;
  l.SparrelPackage();
  std::istringstream typed("bogus\nnext\nfinish\n");
  std::ostringstream out;
  TerminalFrontEnd frontEnd({}, &typed, out);
  EXPECT_EQ(RunNestwing({l.Folder(l.Pkg()), "nestwing", "Sparrel"}, frontEnd), kFinished);
  EXPECT_TRUE(Has(out.str(), "(no such choice here: bogus)")) << out.str();
  EXPECT_TRUE(fs::exists(l.Prog() / "PlugIns" / kLibrary));
}

}  // namespace
}  // namespace nestwing::test
