// The platform services Nestwing added: case-insensitive paths, folder rules,
// the user's language, shortcuts, version stamps and the main window.
#include <gtest/gtest.h>

#include "layout.hpp"
#include "platform/file_names.hpp"
#include "platform/folders.hpp"
#include "platform/main_window.hpp"
#include "platform/shortcut.hpp"
#include "platform/user_language.hpp"

namespace nestwing::test {
namespace {

// ResolvePathCase accepts '/' and '\\' alike as separators, matches each part that exists on disk
// against the names there without regard to case, and spells the result with kSeparator; a
// trailing separator is kept, as the next check shows.
TEST(PlatformPaths, CaseIsResolvedAgainstTheDisk) {
  Layout l;
  WriteText(l.Prog() / "PlugIns" / "Sparrel.ini", "x");
  const std::string prog = l.Folder(l.Prog());
  const std::string s(1, platform::kSeparator);  // the separator the result is spelled with
  EXPECT_EQ(platform::ResolvePathCase(prog + "plugins/SPARREL.INI"), prog + "PlugIns" + s + "Sparrel.ini");
  EXPECT_EQ(platform::ResolvePathCase(prog + "PLUGINS\\"), prog + "PlugIns" + s);
  // Missing parts stay as given, so the result also names a file to create.
  EXPECT_EQ(platform::ResolvePathCase(prog + "plugins/new/x.dat"), prog + "PlugIns" + s + "new" + s + "x.dat");
  // An exact match wins over another spelling.
  WriteText(l.Prog() / "plugins" / "y", "y");
  // This is checked only after plugins/y is written: where case is ignored, that write lands in
  // PlugIns, the two spellings are one folder, and the exact-match check below would mean nothing.
  if (fs::exists(l.Prog() / "plugins" / "Sparrel.ini"))
    GTEST_SKIP() << "this file system ignores case: a second spelling of a folder is the same folder";
  // Both PlugIns and plugins now exist, so the path spelled exactly as asked is returned
  // unchanged.
  EXPECT_EQ(platform::ResolvePathCase(prog + "plugins/y"), prog + "plugins/y");
}

// LeadsInside follows links: a path counts only if it ends up strictly below the folder, so one
// reached through sub, a link to a folder outside, does not, and neither does the folder itself.
TEST(PlatformPaths, LinksThatLeadOutAreSeen) {
  Layout l;
  fs::create_directories(l.Root() / "outside");
  fs::create_directories(l.Prog() / "PlugIns");
  NESTWING_LINK_OR_SKIP(l.Root() / "outside", l.Prog() / "PlugIns" / "sub", true);
  const std::string plugins = l.Folder(l.Prog() / "PlugIns");
  EXPECT_TRUE(platform::LeadsInside(plugins + "a/b.dat", plugins));
  EXPECT_FALSE(platform::LeadsInside(plugins + "sub/b.dat", plugins));
  EXPECT_FALSE(platform::LeadsInside(plugins, plugins));
  EXPECT_TRUE(platform::SameFolder(l.Folder(l.Prog()), l.Prog().string()));
  // Nothing named a exists yet, so a/b fails because CreateFolder makes one level per call; once a
  // exists it is empty and can be removed, while Prog holds files and stays.
  EXPECT_FALSE(platform::CreateFolder(l.Folder(l.Root() / "a" / "b")));  // one level only
  EXPECT_TRUE(platform::CreateFolder(l.Folder(l.Root() / "a")));
  EXPECT_TRUE(platform::RemoveFolderIfEmpty(l.Folder(l.Root() / "a")));
  EXPECT_FALSE(platform::RemoveFolderIfEmpty(l.Folder(l.Prog())));
}

// Only language and territory count, and codeset and modifier after '.' or '@' are ignored; the
// territory picks a variant (en_US and en_GB differ), and C, POSIX and unknown names fall back to
// ENU.
TEST(PlatformLanguage, LocaleNamesGiveTheSystemsAbbreviations) {
  const std::pair<const char*, const char*> cases[] = {
      {"ja_JP.UTF-8", "JPN"}, {"ja_JP.eucJP", "JPN"}, {"en_US.UTF-8", "ENU"}, {"en_GB", "ENG"},
      {"de_AT.UTF-8@euro", "DEA"}, {"de_DE", "DEU"}, {"zh_TW", "CHT"}, {"C", "ENU"}, {"C.UTF-8", "ENU"},
      {"POSIX", "ENU"}, {"xx_YY", "ENU"},
  };
  for (const auto& [locale, abbreviation] : cases) EXPECT_EQ(platform::LanguageOfLocale(locale), abbreviation) << locale;
}

TEST(PlatformShortcut, DesktopEntryQuotesTheProgram) {
  Layout l;
  // The fields are the shortcut's folder, title, program and working folder; the space, '$' and
  // '%' in the program path exercise the quoting.
  const platform::Shortcut s{l.Folder(l.Root() / "home" / "Desktop"), "K2 Plugin Uninstaller",
                             "/opt/my k2/$x/50%/nestwing", "/opt/my k2/"};
  ASSERT_TRUE(platform::CreateShortcut(s));
  EXPECT_TRUE(fs::exists(platform::ShortcutPath(s)));
  // The target folder does not exist, so CreateShortcut reports false.
  EXPECT_FALSE(platform::CreateShortcut({l.Folder(l.Root() / "nowhere"), "x", "/bin/true", "/"}));
  if (platform::ShortcutPath(s).ends_with(".lnk"))
    GTEST_SKIP() << "a shell link keeps the program's path as it is: there is no command line to quote";
  const std::string text = ReadText(platform::ShortcutPath(s));
  // In the file the whole program path sits in double quotes, each '$' gets two backslashes in
  // front of it and '%' is doubled, while spaces stay as they are.
  EXPECT_NE(text.find("Exec=\"/opt/my k2/\\\\$x/50%%/nestwing\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/opt/my k2/\n"), std::string::npos);
}

TEST(PlatformFileVersion, StampsAreReadAndNewerFilesKept) {
  Layout l;
  // Missing parts are filled with zeros, and text that does not begin as a number gives no
  // version.
  EXPECT_EQ(platform::ParseFileVersion("1.2"), (platform::FileVersion{{1, 2, 0, 0}}));
  EXPECT_FALSE(platform::ParseFileVersion("x1"));
  WriteText(l.Root() / "old", Layout::Program("1.0.0.0"));
  WriteText(l.Root() / "new", Layout::Program("1.10.0.0"));
  WriteText(l.Root() / "none", "no stamp");
  EXPECT_EQ(platform::ReadFileVersion((l.Root() / "new").string()), (platform::FileVersion{{1, 10, 0, 0}}));
  EXPECT_FALSE(platform::ReadFileVersion((l.Root() / "none").string()));
  using R = platform::VersionedInstall::Result;
  // The first argument is the source and the second the target: an older source leaves a newer
  // target untouched and reports KeptNewer, the reverse copies over it, and a file installed onto
  // itself still counts as Installed.
  EXPECT_EQ(platform::InstallVersionedFile((l.Root() / "old").string(), (l.Root() / "new").string()).result,
            R::KeptNewer);
  EXPECT_EQ(ReadText(l.Root() / "new"), Layout::Program("1.10.0.0"));
  EXPECT_EQ(platform::InstallVersionedFile((l.Root() / "new").string(), (l.Root() / "old").string()).result,
            R::Installed);
  EXPECT_EQ(ReadText(l.Root() / "old"), Layout::Program("1.10.0.0"));
  EXPECT_EQ(platform::InstallVersionedFile((l.Root() / "old").string(), (l.Root() / "old").string()).result,
            R::Installed);
  // A copy a killed run left goes at the next installation; a running one's stays.
  const long dead = EndedProcessId();
  const RunningProcess running;
  ASSERT_NE(running.Id(), 0);
  // Temporary copies are named nestwing.~<process id>.tmp beside the target; installing onto
  // nestwing removes the one whose process has ended and leaves the one whose process is still
  // alive.
  WriteText(l.Root() / ("nestwing.~" + std::to_string(dead) + ".tmp"), "killed while copying");
  WriteText(l.Root() / ("nestwing.~" + std::to_string(running.Id()) + ".tmp"), "a running process is copying");
  EXPECT_EQ(platform::InstallVersionedFile((l.Root() / "old").string(), (l.Root() / "nestwing").string()).result,
            R::Installed);
  EXPECT_FALSE(fs::exists(l.Root() / ("nestwing.~" + std::to_string(dead) + ".tmp")));
  EXPECT_TRUE(fs::exists(l.Root() / ("nestwing.~" + std::to_string(running.Id()) + ".tmp")));
  // The running program carries the stamp the build put in.
  EXPECT_TRUE(platform::ReadFileVersion(std::string(SPARREL_PACKAGE_DIR) + "/" + ProgramFile("nestwing")));
}

TEST(PlatformMainWindow, OpenWhileItsOwnerLivesAndAskedToClose) {
  Layout l;
  // Before any MainWindow exists the class is not open, and a close request finds nothing and
  // returns false.
  EXPECT_FALSE(platform::WindowClassOpen(kHostWindowClass));
  EXPECT_FALSE(platform::RequestWindowClose(kHostWindowClass));
  {
    const platform::MainWindow window(kHostWindowClass);
    ASSERT_TRUE(window.Shown());
    EXPECT_TRUE(platform::WindowClassOpen(kHostWindowClass));
    EXPECT_FALSE(platform::WindowClassOpen("OtherClass"));
    EXPECT_FALSE(window.CloseRequested());
    EXPECT_TRUE(platform::RequestWindowClose(kHostWindowClass));
    EXPECT_TRUE(window.CloseRequested());
  }
  EXPECT_FALSE(platform::WindowClassOpen(kHostWindowClass));
  // A marker whose owner died (no lock held) is no window.
  WriteText(l.Root() / "registry" / "windows" / (std::string(kHostWindowClass) + ".1-1.window"), "");
  EXPECT_FALSE(platform::WindowClassOpen(kHostWindowClass));
}

}  // namespace
}  // namespace nestwing::test
