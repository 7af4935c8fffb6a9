// Installing against a mail client's layout in a temporary folder.
#include <gtest/gtest.h>

#include "layout.hpp"
#include "platform/main_window.hpp"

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
  EXPECT_EQ(ReadText(plugins / "libsparrel.so"), "library v2");
  EXPECT_EQ(ReadText(plugins / "Sparrel.txt"), "readme ja");
  EXPECT_EQ(ReadText(plugins / "Sparrel_en.txt"), "readme en");  // the readme is always installed
  const std::string p = l.Folder(plugins);
  EXPECT_EQ(ReadText(l.Prog() / "Sparrel.pul"),
            "[General]\r\nName=Sparrel\r\nReadme=Sparrel_en.txt\r\n[DelFiles]\r\n0=" + p + "libsparrel.so\r\n1=" + p +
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
  l.SparrelPackage();
  WriteText(l.Data() / "PlugIns" / "LIBSPARREL.SO", "old");  // names compare without regard to case
  auto run = l.Install({"cancel"});
  EXPECT_EQ(run.exitCode, kStoppedEarly);
  EXPECT_TRUE(Has(run.transcript, "Sparrel のアップデートを開始します。")) << run.transcript;
  EXPECT_TRUE(Has(run.transcript, "( ) [k] K2インストールフォルダの下のpluginsフォルダに(K)  (disabled)"));
  EXPECT_TRUE(Has(run.transcript, "(*) [d] データフォルダの下のpluginsフォルダに(D)"));

  // Installed under both roots: the program folder wins, the data folder's choice is disabled.
  WriteText(l.Prog() / "PlugIns" / "libsparrel.so", "old");
  run = l.Install({"d", "next", "finish"});
  EXPECT_TRUE(Has(run.transcript, "(*) [k] K2インストールフォルダの下のpluginsフォルダに(K)\n"));
  EXPECT_TRUE(Has(run.transcript, "データフォルダの下のpluginsフォルダに(D)  (disabled)"));
  EXPECT_EQ(ReadText(l.Prog() / "PlugIns" / "libsparrel.so"), "library v2");
  EXPECT_EQ(ReadText(l.Data() / "PlugIns" / "LIBSPARREL.SO"), "old");
  EXPECT_EQ(l.Opened(), l.Folder(l.Prog() / "PlugIns") + "Sparrel.txt\n");  // the Japanese readme
}

TEST(Install, ReinstallOverAnUpperCaseFileKeepsItsName) {
  Layout l;
  l.SparrelPackage();
  WriteText(l.Data() / "PlugIns" / "LIBSPARREL.SO", "old");
  const auto run = l.Install({"next"});  // in-data-folder is preselected
  EXPECT_EQ(run.exitCode, kFinished);
  EXPECT_EQ(ReadText(l.Data() / "PlugIns" / "LIBSPARREL.SO"), "library v2");
  EXPECT_FALSE(fs::exists(l.Data() / "PlugIns" / "libsparrel.so"));
  EXPECT_TRUE(Has(ReadText(l.Data() / "Sparrel.pul"), "0=" + l.Folder(l.Data() / "PlugIns") + "LIBSPARREL.SO\r\n"));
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
  EXPECT_EQ(ReadText(l.Root() / "unpacked" / "libsparrel.so"), "library v2");
  EXPECT_FALSE(fs::exists(l.Prog() / "Sparrel.pul"));
  EXPECT_FALSE(fs::exists(l.Prog() / "nestwing"));
  EXPECT_FALSE(fs::exists(l.Prog() / "PlugIns"));
}

TEST(Install, WithoutTheHostsEntryOnlyExtractionIsPossible) {
  Layout l;
  l.SparrelPackage();
  fs::remove(l.Root() / "registry" / "HKLM.ini");
  fs::create_directories(l.Root() / "unpacked");
  // The browser is cancelled (an empty answer): K2's folder stays unknown.
  auto run = l.Install({"", "k", "d", "folder " + (l.Root() / "unpacked").string(), "next", "finish"});
  EXPECT_TRUE(Has(run.transcript, "[browse] Specify K2's folder.")) << run.transcript;
  EXPECT_TRUE(Has(run.transcript, "(*) [e] Extraction only."));
  EXPECT_TRUE(Has(run.transcript, "Install to the PlugIns folder under a K2's folder.  (disabled)"));
  EXPECT_TRUE(fs::exists(l.Root() / "unpacked" / "libsparrel.so"));
  EXPECT_FALSE(fs::exists(l.Prog() / "PlugIns"));
  EXPECT_FALSE(fs::exists(l.Data() / "Sparrel.pul"));

  // A folder without the mail client's program is not accepted; one with it is.
  run = l.Install({l.Root().string(), "cancel"});
  EXPECT_TRUE(Has(run.transcript, "(*) [e] Extraction only."));
  run = l.Install({l.Prog().string(), "next", "finish"});
  EXPECT_TRUE(fs::exists(l.Prog() / "PlugIns" / "libsparrel.so"));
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
  EXPECT_TRUE(Has(ReadText(l.Prog() / "Sparrel.pul"), "2=" + l.Folder(l.Prog() / "PlugIns") + "doc/missing.txt"));
}

TEST(Install, MissingPackageStopsWithItsName) {
  Layout l;
  const auto run = l.Install({});
  EXPECT_EQ(run.exitCode, kStoppedEarly);
  EXPECT_TRUE(Has(run.transcript, "[box K2 PlugIn Installer] (x) File: Sparrel.inf is not found.")) << run.transcript;
}

TEST(Install, FailedCopyLeavesTheOldInstallationAndItsRecord) {
  Layout l;
  l.SparrelPackage();
  ASSERT_EQ(l.Install({"next", "finish"}).exitCode, kFinished);
  const auto before = Snapshot(l.Prog());
  // The new version adds a file whose folder cannot be made (a file is in its way).
  l.Package("[General]\nName=Sparrel\n[Files]\n1=libsparrel.so\n2=sub\\x.dat\n",
            {{"libsparrel.so", "library v3"}, {"x.dat", "x"}});
  WriteText(l.Prog() / "PlugIns" / "sub", "in the way");
  const auto run = l.Install({"next", "finish"});
  EXPECT_TRUE(Has(run.transcript, "(!) Installation Failed.")) << run.transcript;
  EXPECT_TRUE(Has(run.transcript, "Installation completed."));  // the wizard still moves on
  auto after = Snapshot(l.Prog());
  after.erase((l.Prog() / "PlugIns" / "sub").string());
  EXPECT_EQ(after, before);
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
  EXPECT_TRUE(fs::exists(l.Prog() / "PlugIns" / "libsparrel.so"));
}

TEST(Install, ShortcutOnTheDesktopAndStartingTheHost) {
  Layout l;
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

}  // namespace
}  // namespace nestwing::test
