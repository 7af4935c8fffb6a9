// Package descriptions and install records are outside input: nothing they
// say may write or delete outside the target and the mail client's folders.
#include <gtest/gtest.h>

#include "layout.hpp"
#include "platform/file_names.hpp"

namespace nestwing::test {
namespace {

// Tells whether part occurs anywhere in text.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(HostilePackage, EntriesOutsideThePluginFolderAreRefused) {
  // These entries climb out of the folder with "..", name absolute or drive paths, or contain a
  // colon. Each one is tried both as a file to install and as a file to delete.
  const std::string entries[] = {"..\\..\\victim.txt", "../outside/victim.txt", "/tmp/victim.txt",
                                 "C:\\victim.txt",     "sub\\..\\..\\x",        "x:stream"};
  for (const auto& entry : entries) {
    for (const char* section : {"Files", "Delete"}) {
      // A fresh Layout for each case keeps one refused install from affecting the next.
      Layout l;
      WriteText(l.Root() / "outside" / "victim.txt", "keep me");
      l.Package("[General]\nName=Evil\n[Files]\n1=p.so\n[" + std::string(section) + "]\n9=" + entry + "\n",
                {{"p.so", "lib"}});
      // Comparing snapshots of the whole root shows that nothing was written or deleted anywhere,
      // including the victim file outside.
      const auto before = Snapshot(l.Root());
      const auto run = l.Install({"next", "finish"});
      EXPECT_EQ(run.exitCode, kStoppedEarly) << entry;
      EXPECT_TRUE(Has(run.transcript, "The package description Sparrel.inf is refused:\n    \"" + entry +
                                          "\" is not a path inside the plug-in folder."))
          << run.transcript;
      EXPECT_EQ(Snapshot(l.Root()), before) << entry;
    }
  }
}

TEST(HostilePackage, AMissingMainFileStopsBeforeAnythingIsWritten) {
  Layout l;
  const std::string library = std::string("p") + platform::kLibraryExtension;  // the package's main file
  // The first file of the Files section is missing from the package. The install must stop with an
  // exit code of kStoppedEarly before it copies readme.txt or anything else.
  l.Package("[General]\nName=P\n[Files]\n1=sub\\" + library + "\n2=readme.txt\n", {{"readme.txt", "r"}});
  const auto before = Snapshot(l.Root());
  const auto run = l.Install({"next", "finish"});
  EXPECT_EQ(run.exitCode, kStoppedEarly);
  EXPECT_TRUE(Has(run.transcript, "(x) File: sub\\" + library + " is not found.")) << run.transcript;
  EXPECT_EQ(Snapshot(l.Root()), before);
}

TEST(HostilePackage, ALinkInTheTargetLeadingOutIsNotFollowed) {
  Layout l;
  fs::create_directories(l.Root() / "outside");
  fs::create_directories(l.Prog() / "PlugIns");
  // The PlugIns subfolder "sub" is made a link to a folder outside, and the test is skipped where
  // links cannot be made.
  NESTWING_LINK_OR_SKIP(l.Root() / "outside", l.Prog() / "PlugIns" / "sub", true);
  l.Package("[General]\nName=P\n[Files]\n1=p.so\n2=sub\\x.dat\n", {{"p.so", "lib"}, {"x.dat", "x"}});
  const auto run = l.Install({"next", "finish"});
  EXPECT_TRUE(Has(run.transcript, "leads outside the folder")) << run.transcript;
  EXPECT_TRUE(fs::is_empty(l.Root() / "outside"));
  // Neither the library nor the install record is written, so the install stops before it copies
  // any file.
  EXPECT_FALSE(fs::exists(l.Prog() / "PlugIns" / "p.so"));
  EXPECT_FALSE(fs::exists(l.Prog() / "Sparrel.pul"));
}

TEST(HostileRecord, PathsOutsideItsPluginFolderAreRefusedWhole) {
  Layout l;
  const fs::path other = l.Root() / "home" / "other";
  WriteText(other / "secret.so", "another user's file");
  WriteText(l.Prog() / "PlugIns" / "p.so", "lib");
  const std::string plugins = l.Folder(l.Prog() / "PlugIns");
  // These paths point into another user's folder, climb out of PlugIns, point into the data
  // folder's PlugIns, are relative, or name the host program itself.
  const std::string paths[] = {(other / "secret.so").string(), plugins + "../../home/other/secret.so",
                               l.Folder(l.Data() / "PlugIns") + "x.so", "relative/p.so", l.Folder(l.Prog()) + HostProgramName()};
  for (const auto& path : paths) {
    // The first line names a valid plug-in file. The record is still refused whole, so even p.so
    // stays, and no confirmation question is asked.
    WriteText(l.Prog() / "Evil.pul", "[General]\nName=Evil\n[DelFiles]\n0=" + plugins + "p.so\n1=" + path + "\n");
    const auto before = Snapshot(l.Root());
    const auto run = l.Uninstall({"evil", "u", "yes"});
    EXPECT_TRUE(Has(run.transcript, "(!) The install record " + l.Folder(l.Prog()) + "Evil.pul is refused:\n    \"" +
                                        path + "\" is not a file of its plug-in folder " + plugins))
        << run.transcript;
    EXPECT_FALSE(Has(run.transcript, "Do you want to continue?"));
    EXPECT_EQ(Snapshot(l.Root()), before) << path;
  }
}

TEST(HostileRecord, ALinkedPluginFileIsRefused) {
  Layout l;
  WriteText(l.Root() / "outside" / "victim.so", "keep me");
  fs::create_directories(l.Prog() / "PlugIns");
  NESTWING_LINK_OR_SKIP(l.Root() / "outside", l.Prog() / "PlugIns" / "sub", true);
  const std::string plugins = l.Folder(l.Prog() / "PlugIns");
  // The record names a file reached through the linked subfolder, so deleting it would remove the
  // file outside.
  WriteText(l.Prog() / "Evil.pul", "[General]\nName=Evil\n[DelFiles]\n0=" + plugins + "sub/victim.so\n");
  const auto run = l.Uninstall({"1", "u", "yes"});
  EXPECT_TRUE(Has(run.transcript, "is refused")) << run.transcript;
  EXPECT_EQ(ReadText(l.Root() / "outside" / "victim.so"), "keep me");
}

TEST(HostileRecord, GarbageIsListedAndHarmless) {
  Layout l;
  const char junk[] = "\0\xff[[[=\n=\n[DelFiles\n0\n";
  // Taking sizeof junk - 1 keeps the embedded NUL but drops the closing terminator.
  WriteText(l.Prog() / "Junk.pul", std::string(junk, sizeof junk - 1));
  WriteText(l.Prog() / "Empty.pul", "");
  // The answers run the uninstall twice, once for each listed record.
  const auto run = l.Uninstall({"1", "u", "yes", "1", "u", "yes"});
  EXPECT_EQ(run.exitCode, kFinished);
  // Records naming no file hold nothing to delete but themselves.
  EXPECT_FALSE(fs::exists(l.Prog() / "Empty.pul"));
  EXPECT_FALSE(fs::exists(l.Prog() / "Junk.pul"));
  // The host program remains, so deleting the junk records removed nothing beyond the records
  // themselves.
  EXPECT_TRUE(fs::exists(l.Prog() / HostProgramName()));
}

}  // namespace
}  // namespace nestwing::test
