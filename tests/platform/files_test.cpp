// The crash-safe save as each system does it, and paths as the mail client
// writes them ('\\' between folders; on Windows, names without case).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
// Picks the expected outcome of the leftover-temporary test: on Windows a name that differs from
// the prefix only in case counts as a match, elsewhere it does not.
constexpr bool kNamesIgnoreCase = true;
#else
constexpr bool kNamesIgnoreCase = false;
#endif

// Gives each test its own empty folder under the system temporary directory. The name combines the
// process id with a running count, so tests in one process and tests in parallel processes never
// share a folder.
class SaveTest : public ::testing::Test {
 protected:
  SaveTest() {
    static int count = 0;
    // The trailing slash lets File, and the plain concatenations in the separator test, append a
    // bare name.
    folder = (fs::temp_directory_path() / ("sparrel-save-" + std::to_string(platform::CurrentProcessId()) + "-" +
                                           std::to_string(++count)))
                 .string() +
             "/";
    platform::CreateFolders(folder);
  }
  // Clears any write probe first, so a test that fails midway cannot make later saves fail. The
  // folder is then removed through the error_code overload, which keeps the destructor from
  // throwing.
  ~SaveTest() override {
    platform::SetWriteProbe({});
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string File(const std::string& name) const { return folder + name; }
  // Lists only the files directly in the folder, so a folder made by a test does not appear. It is
  // used to check that no temporary outlives a save.
  std::vector<std::string> Names() const { return platform::ListFiles(folder); }
  std::string folder;
};

// Three failure routes are tried: a probe that vetoes the save, a folder standing in the target's
// place, and on Windows a handle that shares only reading. Each must return false, keep "old" in
// place and leave just the one file.
TEST_F(SaveTest, AReplaceThatFailsKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string target = File("Sparrel.spm");
  ASSERT_TRUE(platform::WriteFileAtomic(target, "old"));
  // Fails after the temporary is written and flushed, as a full disk would.
  platform::SetWriteProbe([](const std::string&) { return false; });
  EXPECT_FALSE(platform::WriteFileAtomic(target, "new"));
  // Cleared straight away, so the saves that follow in this test run without the veto.
  platform::SetWriteProbe({});
  EXPECT_EQ(platform::ReadFile(target).value(), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"Sparrel.spm"});

  // The move itself fails: a folder stands where the file should go.
  ASSERT_TRUE(platform::CreateFolders(File("Sparrel.cln")));
  EXPECT_FALSE(platform::WriteFileAtomic(File("Sparrel.cln"), "new"));
  EXPECT_TRUE(platform::FolderExists(File("Sparrel.cln")));
  EXPECT_EQ(Names(), std::vector<std::string>{"Sparrel.spm"});

#if defined(_WIN32)
  // Another program has the file open without letting others replace it.
  const HANDLE other = ::CreateFileW(fs::path(target).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(platform::WriteFileAtomic(target, "new"));
  ::CloseHandle(other);
  EXPECT_EQ(platform::ReadFile(target).value(), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"Sparrel.spm"});
#endif

  // No handle is left open on a failure path: everything can go at once.
  EXPECT_TRUE(platform::RemoveFile(target));
  // RemoveFile must succeed on the now empty folder as well, for the listing below to come out
  // empty.
  EXPECT_TRUE(platform::RemoveFile(File("Sparrel.cln")));
  EXPECT_TRUE(Names().empty());
}

// Growing the file to 200000 bytes checks a large replace. The last save, over a read-only file,
// must both succeed and put the read-only flag back.
TEST_F(SaveTest, ASaveReplacesTheFileAndKeepsItsReadOnlyFlag) {
  const std::string target = File("Sparrel.whi");
  ASSERT_TRUE(platform::WriteFileAtomic(target, "old"));
  ASSERT_TRUE(platform::WriteFileAtomic(target, std::string(200000, 'n')));
  EXPECT_EQ(platform::FileSize(target).value(), 200000u);
  ASSERT_TRUE(platform::SetReadOnly(target, true));
  ASSERT_TRUE(platform::WriteFileAtomic(target, "newest"));
  EXPECT_EQ(platform::ReadFile(target).value(), "newest");
  EXPECT_TRUE(platform::IsReadOnly(target));
  EXPECT_EQ(Names(), std::vector<std::string>{"Sparrel.whi"});
  // Clears the flag so the fixture's remove_all does not meet a read-only file.
  ASSERT_TRUE(platform::SetReadOnly(target, false));
}

// Mixes '\\' and '/' freely within one path. NativePath must turn both into kSeparator, and
// ListFilesRecursive is expected to return paths already in that native form.
TEST_F(SaveTest, PathsTakeEitherSeparator) {
  ASSERT_TRUE(platform::CreateFolders(folder + "Main.mb\\!Trash/sub"));
  ASSERT_TRUE(platform::WriteFileAtomic(folder + "Main.mb\\!Trash\\sub\\00000001.eml", "mail"));
  EXPECT_TRUE(platform::FileExists(folder + "Main.mb/!Trash/sub/00000001.eml"));
  EXPECT_EQ(platform::ReadFile(folder + "Main.mb/!Trash\\sub/00000001.eml").value(), "mail");
  EXPECT_EQ(platform::ListSubFolders(folder + "Main.mb\\"), std::vector<std::string>{"!Trash"});
  const auto all = platform::ListFilesRecursive(folder + "Main.mb");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], platform::NativePath(folder + "Main.mb/!Trash/sub/00000001.eml"));
  EXPECT_EQ(platform::NativePath("a/b\\c"), std::string("a") + platform::kSeparator + "b" + platform::kSeparator + "c");
}

// WriteFileAtomic makes the leftover as an ordinary file whose name differs from the prefix only
// in case. Whether RemoveLeftoverTemporaries claims it therefore follows the system's name
// comparison. The real file that matches the prefix must survive either way.
TEST_F(SaveTest, LeftoverTemporariesAreFoundAsTheSystemComparesNames) {
  const std::string leftover = "SPARREL.spm.~tmp.999999999.0123abcd";  // its writer has ended
  ASSERT_TRUE(platform::WriteFileAtomic(File(leftover), "x"));
  ASSERT_TRUE(platform::WriteFileAtomic(File("Sparrel.spm"), "x"));
  const auto removed = platform::RemoveLeftoverTemporaries(folder, "Sparrel");
  EXPECT_EQ(removed, kNamesIgnoreCase ? std::vector<std::string>{leftover} : std::vector<std::string>{});
  EXPECT_EQ(platform::FileExists(File(leftover)), !kNamesIgnoreCase);
  EXPECT_TRUE(platform::FileExists(File("Sparrel.spm")));
}

}  // namespace
