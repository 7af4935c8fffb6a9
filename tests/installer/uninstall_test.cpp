// Uninstalling what the installer recorded.
#include <gtest/gtest.h>

#include "layout.hpp"

namespace nestwing::test {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The package installed into the program folder, with files the plug-in made itself.
void InstallWithOwnFiles(const Layout& l) {
  // An ASSERT failing here returns only from this helper, so the calling test goes on with a
  // partial layout.
  l.SparrelPackage();
  ASSERT_EQ(l.Install({"next", "finish"}).exitCode, kFinished);
  // Both files are written after the installation, yet like the installed ones they are gone after
  // an uninstall; an unrecorded name in the same folder stays.
  WriteText(l.Prog() / "PlugIns" / "Sparrel.ini", "[Set]");
  WriteText(l.Prog() / "PlugIns" / "Sparrel2025.csv", "No");
}

TEST(Uninstall, RemovesEveryRecordedFileTheFolderAndTheRecord) {
  Layout l;
  InstallWithOwnFiles(l);
  // Here the entry is picked by name, and in the other tests by its number 1; yes answers the
  // confirmation checked below.
  const auto run = l.Uninstall({"sparrel", "u", "yes", "close"});
  EXPECT_EQ(run.exitCode, kFinished);
  EXPECT_TRUE(Has(run.transcript, "[box K2 PlugIn Uninstaller] (?) The uninstallation of Sparrel is started.\n"
                                  "    Do you want to continue? [Yes/No]"))
      << run.transcript;
  EXPECT_FALSE(fs::exists(l.Prog() / "PlugIns"));  // left empty, so removed
  EXPECT_FALSE(fs::exists(l.Prog() / "Sparrel.pul"));
  // The host program and nestwing itself are not in the record, so they stay.
  EXPECT_TRUE(fs::exists(l.Prog() / HostProgramName()));
  EXPECT_TRUE(fs::exists(l.Prog() / "nestwing"));
  EXPECT_TRUE(Has(run.transcript, "(no plug-ins installed by this installer)"));
}

TEST(Uninstall, KeepsAFolderThatStillHoldsOtherFiles) {
  Layout l;
  InstallWithOwnFiles(l);
  // A file that no record names keeps PlugIns from being empty, so only the recorded files go.
  WriteText(l.Prog() / "PlugIns" / "other.so", "another plug-in");
  l.Uninstall({"1", "u", "yes"});
  EXPECT_EQ(ReadText(l.Prog() / "PlugIns" / "other.so"), "another plug-in");
  EXPECT_FALSE(fs::exists(l.Prog() / "PlugIns" / kLibrary));
  EXPECT_FALSE(fs::exists(l.Prog() / "PlugIns" / "Sparrel.ini"));
}

TEST(Uninstall, NoAnswerAndUnselectedUninstallRemoveNothing) {
  Layout l;
  InstallWithOwnFiles(l);
  const auto before = Snapshot(l.Root() / "prog");
  // The first u comes before any entry is chosen and is listed as disabled; then entry 1 is chosen
  // and the confirmation is answered no.
  auto run = l.Uninstall({"u", "1", "u", "no"});
  EXPECT_TRUE(Has(run.transcript, "[u] Uninstall  (disabled)"));
  EXPECT_EQ(Snapshot(l.Root() / "prog"), before);
  // The closed dialog still ends with kFinished, and Snapshot finds the tree as it was.
  run = l.Uninstall({});  // nobody answers: the dialog is closed
  EXPECT_EQ(run.exitCode, kFinished);
  EXPECT_EQ(Snapshot(l.Root() / "prog"), before);
}

TEST(Uninstall, AMissingMainFileFailsAndKeepsTheEntry) {
  Layout l;
  InstallWithOwnFiles(l);
  // With the main file gone the run fails, yet Sparrel.ini is still there: no recorded file is
  // removed, and the entry stays listed under the cursor.
  fs::remove(l.Prog() / "PlugIns" / kLibrary);
  const auto run = l.Uninstall({"1", "u", "yes"});
  EXPECT_TRUE(Has(run.transcript, "[box K2 PlugIn Uninstaller] (!) Uninstallation Failed.")) << run.transcript;
  EXPECT_TRUE(fs::exists(l.Prog() / "Sparrel.pul"));
  EXPECT_TRUE(fs::exists(l.Prog() / "PlugIns" / "Sparrel.ini"));
  EXPECT_TRUE(Has(run.transcript, "  > 1  Sparrel"));
}

TEST(Uninstall, ListsRecordsOfBothRootsAndRemovesFromTheDataFolder) {
  Layout l;
  l.SparrelPackage();
  // The answer d installs into the data folder instead of the program folder.
  l.Install({"d", "next", "finish"});
  // This record is written by hand: its name goes under [General] and the full paths of its files
  // under [DelFiles]; the upper-case extension still makes it a record.
  WriteText(l.Prog() / "Other.PUL", "[General]\nName=Other\n[DelFiles]\n0=" + l.Folder(l.Prog() / "PlugIns") + "o.so\n");
  WriteText(l.Prog() / "PlugIns" / "o.so", "o");
  fs::create_directories(l.Prog() / "folder.pul");  // a folder is no record
  const auto run = l.Uninstall({"2", "u", "yes"});
  // Both records are listed with Other first, so Sparrel is entry 2.
  EXPECT_TRUE(Has(run.transcript, "    1  Other\n    2  Sparrel\n")) << run.transcript;
  EXPECT_FALSE(fs::exists(l.Data() / "Sparrel.pul"));
  EXPECT_FALSE(fs::exists(l.Data() / "PlugIns" / kLibrary));
  EXPECT_FALSE(fs::exists(l.Data() / "PlugIns"));  // left empty (kestrix-sim makes it again when it starts)
  EXPECT_TRUE(fs::exists(l.Prog() / "Other.PUL"));
}

TEST(Uninstall, ALinkedFileGoesAsALinkAndItsTargetStays) {
  Layout l;
  InstallWithOwnFiles(l);
  const fs::path plugins = l.Prog() / "PlugIns", outside = l.Root() / "outside";
  WriteText(outside / "kept.log", "the user's own log");
  fs::create_directories(outside / "folder");
  WriteText(outside / "folder" / "x", "x");
  // Recorded files that are links: to a file outside, to a folder outside, and to nothing.
  NESTWING_LINK_OR_SKIP(outside / "kept.log", plugins / "Sparrel.log", false);
  fs::remove(plugins / "Sparrel2025.csv");
  NESTWING_LINK_OR_SKIP(outside / "folder", plugins / "Sparrel2025.csv", true);
  NESTWING_LINK_OR_SKIP(outside / "gone.txt", plugins / "Sparrel.ini.tmp", false);
  fs::remove(plugins / "Sparrel.ini");
  NESTWING_LINK_OR_SKIP(outside / "gone.txt", plugins / "Sparrel.ini", false);
  // Each recorded link is removed as a link: the targets outside, a file and a folder, keep their
  // content, and the links to the missing gone.txt go too.
  const auto run = l.Uninstall({"1", "u", "yes"});
  // The links lead out of the plug-in folder, yet the uninstall refuses none of them and does not
  // fail.
  EXPECT_FALSE(Has(run.transcript, "is refused")) << run.transcript;
  EXPECT_FALSE(Has(run.transcript, "Uninstallation Failed."));
  EXPECT_FALSE(fs::exists(l.Prog() / "Sparrel.pul"));
  for (const std::string& name : {kLibrary, std::string("Sparrel.txt"), std::string("Sparrel.log"),
                                 std::string("Sparrel2025.csv"), std::string("Sparrel.ini")})
    EXPECT_FALSE(fs::is_symlink(plugins / name) || fs::exists(plugins / name)) << name;
  EXPECT_TRUE(fs::is_symlink(plugins / "Sparrel.ini.tmp"));  // not recorded, so not the plug-in's
  EXPECT_EQ(ReadText(outside / "kept.log"), "the user's own log");
  EXPECT_EQ(ReadText(outside / "folder" / "x"), "x");
}

TEST(Uninstall, OnlyFromTheMailClientsFolder) {
  Layout l;
  InstallWithOwnFiles(l);
  // Started with the package folder as its last argument, nestwing stops early with the message
  // below and removes nothing.
  const auto run = l.Nestwing("", {}, l.Pkg());
  EXPECT_EQ(run.exitCode, kStoppedEarly);
  EXPECT_TRUE(Has(run.transcript,
                  "[box K2 PlugIn Installer] (x) This program can not execute except for a K2 installation folder."))
      << run.transcript;
  EXPECT_TRUE(fs::exists(l.Prog() / "Sparrel.pul"));
}

}  // namespace
}  // namespace nestwing::test
