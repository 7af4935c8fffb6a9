// The small desktop services on both systems: modules, case-insensitive
// paths, folders, version-checked installs, window markers and shortcuts.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/file_names.hpp"
#include "platform/file_version.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/main_window.hpp"
#include "platform/module.hpp"
#include "platform/shortcut.hpp"
#include "tests/support/child_process.hpp"

namespace {

namespace fs = std::filesystem;
constexpr char kSep = platform::kSeparator;

// A fresh folder (its text ends in the separator), removed with its contents.
class Scratch {
 public:
  // Each Scratch takes a random name under the temp folder. The separator is appended only after
  // CreateFolders, so the stored text always ends in it and tests can add names directly.
  Scratch() {
    std::random_device random;
    path_ = platform::PathText(fs::temp_directory_path() / ("sparrel-desktop-" + std::to_string(random())));
    platform::CreateFolders(path_);
    path_ += kSep;
  }
  // Errors go into the error_code, so tearing down a half-removed folder does not throw from the
  // destructor.
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(platform::FileSystemPath(path_), ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(DesktopModules, TheLibraryOfAnAddressIsFoundLoadedAndAsked) {
  // The address of a function in the platform library picks the module whose folder and base are
  // asked for.
  const void* platformCode = reinterpret_cast<const void*>(&platform::OpenLibrary);
  const std::string folder = platform::ModuleFolder(platformCode);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), kSep);
  EXPECT_NE(platform::ModuleBase(platformCode), 0u);
  EXPECT_TRUE(platform::FileExists(platform::ExecutablePath()));
  // The platform library itself, opened again by its path, has its functions.
  std::string library;
  // The module's folder is scanned for a file whose name contains sparrel-platform and ends in the
  // library extension; the last match found is the one kept.
  for (const auto& name : platform::ListFiles(folder))
    if (name.find("sparrel-platform") != std::string::npos && name.ends_with(platform::kLibraryExtension))
      library = folder + name;
  ASSERT_FALSE(library.empty()) << folder;
  const auto lib = platform::OpenLibrary(library);
  ASSERT_NE(lib.handle, nullptr) << lib.error;
  // An unknown name on a valid handle, and any name on a null handle, both give null.
  EXPECT_EQ(platform::LibrarySymbol(lib.handle, "not a symbol"), nullptr);
  platform::CloseLibrary(lib.handle);
  // A library that is not there says why.
  const auto missing = platform::OpenLibrary(folder + "missing" + platform::kLibraryExtension);
  EXPECT_EQ(missing.handle, nullptr);
  EXPECT_FALSE(missing.error.empty());
  EXPECT_EQ(platform::LibrarySymbol(nullptr, "x"), nullptr);
}

TEST(DesktopPaths, PartsAreSpelledAsOnDiskAndMissingOnesKept) {
  Scratch s;
  const std::string plugins = s.path() + "PlugIns" + kSep;
  ASSERT_TRUE(platform::CreateFolder(plugins));
  ASSERT_TRUE(platform::WriteFileAtomic(plugins + "Sparrel.ini", "x"));
  // Each existing part takes its spelling on disk (plugins becomes PlugIns, SPARREL.INI becomes
  // Sparrel.ini). Missing parts such as new/x.dat keep the caller's spelling, and forward slashes
  // come back as the platform separator.
  EXPECT_EQ(platform::ResolvePathCase(s.path() + "plugins/SPARREL.INI"), plugins + "Sparrel.ini");
  EXPECT_EQ(platform::ResolvePathCase(s.path() + "PLUGINS" + kSep), plugins);
  EXPECT_EQ(platform::ResolvePathCase(s.path() + "plugins/new/x.dat"), plugins + "new" + kSep + "x.dat");
}

TEST(DesktopFolders, OneLevelCreatedEmptyOnesRemovedSameFolderSeen) {
  Scratch s;
  // Only the last level is made, so a path whose parent a does not exist yet fails.
  EXPECT_FALSE(platform::CreateFolder(s.path() + "a" + kSep + "b" + kSep));  // one level only
  EXPECT_TRUE(platform::CreateFolder(s.path() + "a" + kSep));
  EXPECT_TRUE(platform::FolderIsEmpty(s.path() + "a"));
  EXPECT_TRUE(platform::SameFolder(s.path() + "a" + kSep, s.path() + "a"));
  EXPECT_TRUE(platform::LeadsInside(s.path() + "a" + kSep + "x.dat", s.path() + "a"));
  // A path that climbs out of a through .. does not count as inside it, even though its text
  // starts with a's path.
  EXPECT_FALSE(platform::LeadsInside(s.path() + "a" + kSep + ".." + kSep + "x.dat", s.path() + "a"));
  ASSERT_TRUE(platform::WriteFileAtomic(s.path() + "a" + kSep + "f", "x"));
  // A folder holding a file stays. The call accepts the path both without the trailing separator,
  // as here, and with it, as further down.
  EXPECT_FALSE(platform::RemoveFolderIfEmpty(s.path() + "a"));
  ASSERT_TRUE(platform::RemoveFile(s.path() + "a" + kSep + "f"));
  EXPECT_TRUE(platform::RemoveFolderIfEmpty(s.path() + "a" + kSep));
  EXPECT_FALSE(platform::FolderExists(s.path() + "a"));
}

TEST(DesktopFileVersion, NewerFilesKeptOlderReplaced) {
  Scratch s;
  // The fake program is the MZ signature, the version marker, the version text and a NUL;
  // ReadFileVersion takes the text that follows the marker.
  auto program = [](const std::string& version) {
    return std::string("MZ") + PLATFORM_FILE_VERSION_MARKER + version + std::string(1, '\0');
  };
  ASSERT_TRUE(platform::WriteFileAtomic(s.path() + "old", program("1.0.0.0")));
  ASSERT_TRUE(platform::WriteFileAtomic(s.path() + "new", program("1.10.0.0")));
  EXPECT_EQ(platform::ReadFileVersion(s.path() + "new"), (platform::FileVersion{{1, 10, 0, 0}}));
  using R = platform::VersionedInstall::Result;
  // The first argument is the source and the second the target. Installing the older file over the
  // newer one leaves the target alone and reports KeptNewer. The reverse replaces the target, and
  // installing a file onto itself still reports Installed.
  EXPECT_EQ(platform::InstallVersionedFile(s.path() + "old", s.path() + "new").result, R::KeptNewer);
  EXPECT_EQ(platform::InstallVersionedFile(s.path() + "new", s.path() + "old").result, R::Installed);
  EXPECT_EQ(platform::ReadFile(s.path() + "old"), program("1.10.0.0"));
  EXPECT_EQ(platform::InstallVersionedFile(s.path() + "old", s.path() + "old").result, R::Installed);
  // A copy left by a run that no longer exists goes; none is left by this one.
  ASSERT_TRUE(platform::WriteFileAtomic(s.path() + "copy.~999999999.tmp", "killed while copying"));
  // The stale temporary's pid, 999999999, stands for a finished run, so installing to copy removes
  // it. The listing then shows that this install left no temporary of its own.
  EXPECT_EQ(platform::InstallVersionedFile(s.path() + "old", s.path() + "copy").result, R::Installed);
  EXPECT_EQ(platform::ListFiles(s.path()), (std::vector<std::string>{"copy", "new", "old"}));
}

TEST(DesktopMainWindow, OpenWhileItsOwnerLivesAndAskedToClose) {
  Scratch s;
  // KESTRIX_REGISTRY is set to a path inside the scratch folder while this object lives.
  const sparrel::test::ScopedEnvironment registry("KESTRIX_REGISTRY", s.path() + "registry");
  // The process id in the class name keeps test runs that happen at the same time from seeing each
  // other's window.
  const std::string windowClass = "TDesktopTest" + std::to_string(platform::CurrentProcessId());
  EXPECT_FALSE(platform::WindowClassOpen(windowClass));
  {
    const platform::MainWindow window(windowClass);
    ASSERT_TRUE(window.Shown());
    EXPECT_TRUE(platform::WindowClassOpen(windowClass));
    EXPECT_FALSE(platform::WindowClassOpen(windowClass + "Other"));
    EXPECT_FALSE(window.CloseRequested());
    // The request reaches the owner through CloseRequested rather than ending the window here.
    EXPECT_TRUE(platform::RequestWindowClose(windowClass));
    EXPECT_TRUE(window.CloseRequested());
  }
  // The MainWindow was destroyed at the end of the block, so its class is no longer open and no
  // close can be requested.
  EXPECT_FALSE(platform::WindowClassOpen(windowClass));
  EXPECT_FALSE(platform::RequestWindowClose(windowClass));
}

TEST(DesktopShortcut, WrittenInTheFolderAndReplaced) {
  Scratch s;
  const platform::Shortcut shortcut{s.path(), "K2 Plugin Uninstaller", platform::ExecutablePath(), s.path()};
  // The shortcut's path is the folder, then the name, then a dot; the extension is left to the
  // platform.
  EXPECT_EQ(platform::ShortcutPath(shortcut).rfind(s.path() + "K2 Plugin Uninstaller.", 0), 0u);
  ASSERT_TRUE(platform::CreateShortcut(shortcut));
  // A second create replaces the first, so the folder still holds one file.
  ASSERT_TRUE(platform::CreateShortcut(shortcut));
  EXPECT_TRUE(platform::FileExists(platform::ShortcutPath(shortcut)));
  EXPECT_EQ(platform::ListFiles(s.path()).size(), 1u);
  // A folder that does not exist makes the create fail; it is not made on the way.
  EXPECT_FALSE(platform::CreateShortcut({s.path() + "nowhere" + kSep, "x", platform::ExecutablePath(), s.path()}));
}

}  // namespace
