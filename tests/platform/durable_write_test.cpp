// The durable write every save goes through: rights and links kept, no
// temporary left behind, and the old contents intact when a write fails or
// the writing process is killed half-way.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "platform/registry.hpp"
#if !defined(_WIN32)
#include "tests/support/unprivileged.hpp"
#endif

namespace {

namespace fs = std::filesystem;

// Each test gets its own empty folder. The destructor clears any write probe, so a probe set by
// one test cannot reach the next.
class DurableWriteTest : public ::testing::Test {
 protected:
  DurableWriteTest() {
#if defined(_WIN32)
    // The folder is named by process id, and anything an earlier run left there is removed before
    // it is made again.
    folder = (fs::temp_directory_path() / ("durable-write-" + std::to_string(platform::CurrentProcessId()))).string() + "/";
    std::error_code ec;
    fs::remove_all(folder, ec);
    platform::CreateFolders(folder);
#else
    // mkdtemp replaces the Xs in the array with a unique suffix and creates the folder.
    char tmpl[] = "/tmp/durable-write-XXXXXX";
    folder = std::string(::mkdtemp(tmpl)) + "/";
#endif
  }
  ~DurableWriteTest() override {
    platform::SetWriteProbe({});
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string File(const std::string& name) const { return folder + name; }
  std::vector<std::string> Names() const { return platform::ListFiles(folder); }
#if !defined(_WIN32)
  // Only the permission bits are returned: the 07777 mask drops the file-type bits, so results
  // compare directly with chmod values such as 0640.
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
#endif
  std::string folder;
};

TEST_F(DurableWriteTest, ReplacesTheContentsAndLeavesNoTemporary) {
  ASSERT_TRUE(platform::WriteFileAtomic(File("Sparrel.spm"), "old"));
  ASSERT_TRUE(platform::WriteFileAtomic(File("Sparrel.spm"), "new"));
  EXPECT_EQ(platform::ReadFile(File("Sparrel.spm")).value(), "new");
  // A listing that holds only the target shows that no temporary was left beside it.
  EXPECT_EQ(Names(), std::vector<std::string>{"Sparrel.spm"});
}

TEST_F(DurableWriteTest, KeepsTheRightsOfTheFileItReplaces) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX permission bits; on Windows SaveTest covers the read-only flag";
#else
  // Each round sets the mode after a write and then overwrites the file; the replacement must
  // carry the same bits, read-only 0444 included.
  for (const mode_t mode : {0600, 0640, 0444}) {
    const std::string path = File("Sparrel.ini");
    ASSERT_TRUE(platform::WriteFileAtomic(path, "a"));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(platform::WriteFileAtomic(path, "b"));
    EXPECT_EQ(Mode(path), mode) << std::oct << mode;
  }
  // A private file is the owner's alone, whatever it was before.
  ASSERT_EQ(::chmod(File("Sparrel.ini").c_str(), 0644), 0);
  // Whatever mode the file had before, 0644 here, a private write leaves it at 0600.
  ASSERT_TRUE(platform::WritePrivateFile(File("Sparrel.ini"), "secret"));
  EXPECT_EQ(Mode(File("Sparrel.ini")), 0600u);
#endif
}

TEST_F(DurableWriteTest, WritesThroughASymbolicLink) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
  fs::create_directories(folder + "real");
  ASSERT_TRUE(platform::WriteFileAtomic(File("real/Sparrel.whi"), "old"));
  ASSERT_EQ(::chmod(File("real/Sparrel.whi").c_str(), 0600), 0);
  // The link's target is relative, so the write has to resolve it against the link's folder. It
  // must update the real file rather than put a plain file where the link is.
  fs::create_symlink("real/Sparrel.whi", File("Sparrel.whi"));  // relative to the link's folder
  ASSERT_TRUE(platform::WriteFileAtomic(File("Sparrel.whi"), "new"));
  EXPECT_TRUE(fs::is_symlink(File("Sparrel.whi")));
  EXPECT_EQ(platform::ReadFile(File("real/Sparrel.whi")).value(), "new");
  // The real file's mode and folder show that the write replaced its contents in place there, with
  // no temporary left behind.
  EXPECT_EQ(Mode(File("real/Sparrel.whi")), 0600u);
  EXPECT_EQ(platform::ListFiles(folder + "real"), std::vector<std::string>{"Sparrel.whi"});

  // A link that points at itself never resolves, so the write fails.
  fs::create_symlink("loop", File("loop"));
  EXPECT_FALSE(platform::WriteFileAtomic(File("loop"), "x"));
#endif
}

TEST_F(DurableWriteTest, TemporaryIsNewUniqueAndNoMoreReadableThanTheTarget) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX permission bits of the temporary";
#else
  ASSERT_TRUE(platform::WriteFileAtomic(File("Sparrel.cln"), "old"));
  ASSERT_EQ(::chmod(File("Sparrel.cln").c_str(), 0600), 0);
  std::vector<std::string> temporaries;
  // The probe gets the temporary's path after it is written and before the rename. It checks the
  // temporary with lstat: a regular file rather than a link, mode 0600 like the target, in the
  // target's folder, and named as a write temporary. Returning true lets the write go on.
  platform::SetWriteProbe([&](const std::string& temp) {
    struct stat st {};
    EXPECT_EQ(::lstat(temp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path(File("Sparrel.cln")).parent_path());
    EXPECT_TRUE(platform::IsWriteTemporaryName(fs::path(temp).filename().string()));
    temporaries.push_back(temp);
    return true;
  });
  ASSERT_TRUE(platform::WriteFileAtomic(File("Sparrel.cln"), "one"));
  ASSERT_TRUE(platform::WriteFileAtomic(File("Sparrel.cln"), "two"));
  ASSERT_EQ(temporaries.size(), 2u);
  // Two writes to the same target must not reuse a temporary name.
  EXPECT_NE(temporaries[0], temporaries[1]);
#endif
}

TEST_F(DurableWriteTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  ASSERT_TRUE(platform::WriteFileAtomic(File("Sparrel.spm"), "old"));
  // A probe that returns false makes the write fail the way a full disk would, so the old contents
  // and the listing must stay as they were.
  platform::SetWriteProbe([](const std::string&) { return false; });  // the disk fills up
  EXPECT_FALSE(platform::WriteFileAtomic(File("Sparrel.spm"), "new"));
  EXPECT_EQ(platform::ReadFile(File("Sparrel.spm")).value(), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"Sparrel.spm"});
  // A missing parent folder also makes the write fail.
  EXPECT_FALSE(platform::WriteFileAtomic(File("no-such-folder/x"), "new"));
}

TEST_F(DurableWriteTest, KillDuringASaveLeavesTheOldFileAndTheCleanUpRemovesTheTemporary) {
#if defined(_WIN32)
  GTEST_SKIP() << "fork and SIGKILL are POSIX";
#else
  // The contents are one MiB, so the leftover's size shows that the temporary had been fully
  // written before the kill.
  const std::string big(1 << 20, 'n');
  ASSERT_TRUE(platform::WriteFileAtomic(File("Sparrel.spm"), "old contents"));
  // Only the forked child installs the killing probe, and SIGKILL ends it before any clean-up or
  // rename can run.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The process dies after the temporary is written, before the rename.
    platform::SetWriteProbe([](const std::string&) {
      ::raise(SIGKILL);
      return true;
    });
    platform::WriteFileAtomic(File("Sparrel.spm"), big);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must have died by the signal, not by reaching _exit.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(platform::ReadFile(File("Sparrel.spm")).value(), "old contents");
  const auto names = Names();
  ASSERT_EQ(names.size(), 2u);  // the target and the dead writer's temporary
  // Whichever of the two names is not the target is the dead writer's temporary.
  const std::string leftover = names[0] == "Sparrel.spm" ? names[1] : names[0];
  EXPECT_EQ(platform::FileSize(File(leftover)).value(), big.size());

  // Its writer no longer runs, so the clean-up deletes it and returns its name.
  EXPECT_EQ(platform::RemoveLeftoverTemporaries(folder, "Sparrel"), std::vector<std::string>{leftover});
  EXPECT_EQ(Names(), std::vector<std::string>{"Sparrel.spm"});
#endif
}

TEST_F(DurableWriteTest, CleanUpTakesOnlyLeftoversOfFinishedWriters) {
#if defined(_WIN32)
  GTEST_SKIP() << "pid 1 stands for a running process on POSIX only; on Windows SaveTest covers the clean-up";
#else
  // Both naming forms go: the .~tmp.pid.hex form and the older .tmp followed by the pid, each
  // naming pid 999999999 as its writer.
  const std::vector<std::string> leftovers = {"Sparrel.spm.~tmp.999999999.0123abcd",
                                              "Sparrel.cln.tmp999999999"};  // the form older versions left
  // Kept are plain files, a temporary of another base name, one whose pid is still running, and
  // one whose tail does not fit the form.
  const std::vector<std::string> kept = {
      "Sparrel.ini", "Sparrel.spm", "notes.tmp", "Other.dat.~tmp.999999999.0123abcd",  // another program's
      "Sparrel.whi.~tmp.1.0123abcd",                                                    // pid 1 still runs
      "Sparrel.wh2.~tmp.999999999.xyz"};                                                // not our name
  for (const auto& n : leftovers) ASSERT_TRUE(platform::WriteFileAtomic(File(n), "x"));
  for (const auto& n : kept) ASSERT_TRUE(platform::WriteFileAtomic(File(n), "x"));
  // The names of removed files come back sorted.
  EXPECT_EQ(platform::RemoveLeftoverTemporaries(folder, "Sparrel"),
            (std::vector<std::string>{"Sparrel.cln.tmp999999999", "Sparrel.spm.~tmp.999999999.0123abcd"}));
  auto expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
#endif
}

TEST_F(DurableWriteTest, ProfileWriteRefusesAFileItCannotRead) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX permission bits and an unprivileged user";
#else
  const std::string ini = File("Sparrel.ini");
  const std::string text = "[Set]\r\nRandomID=abc\r\nSpamMailCount=12\r\n";
  ASSERT_TRUE(platform::WriteFileAtomic(ini, text));
  // The folder is opened to everyone, so the only obstacle is the ini itself, which mode 0 makes
  // unreadable.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(ini.c_str(), 0), 0);
  const std::vector<platform::ProfileValue> values{{"Set", "A", "1"}};
  // The writes run as an unprivileged user, because the superuser could read the file anyway. Each
  // profile call must fail rather than write a file without the keys it could not read.
  EXPECT_EQ(sparrel::test::AsUnprivilegedUser([&] {
              return !platform::WriteProfileValue(ini, "Set", "FirstBoot", "No") &&
                     !platform::WriteProfileValues(ini, values) &&
                     !platform::DeleteProfileKey(ini, "Set", "RandomID");
            }),
            0);
  ::chmod(ini.c_str(), 0644);
  // With read access restored, the text is unchanged byte for byte.
  EXPECT_EQ(platform::ReadFile(ini).value(), text);
#endif
}

TEST_F(DurableWriteTest, ProfileBatchWriteReadsAndWritesOnce) {
  const std::string ini = File("Sparrel.ini");
  ASSERT_TRUE(platform::WriteFileAtomic(ini, "; kept\r\n[Set]\r\nWakeOn=Off\r\n"));
  int writes = 0;
  platform::SetWriteProbe([&](const std::string&) { return ++writes, true; });
  // Three values in two sections cost a single write. Section names match regardless of case, so
  // MTop lands in Set after WakeOn, the new Bayes section is appended at the end, and the comment
  // line is kept.
  ASSERT_TRUE(platform::WriteProfileValues(ini, {{"Set", "WakeOn", "On"}, {"Bayes", "Mode", "GR"}, {"set", "MTop", "2"}}));
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(platform::ReadFile(ini).value(), "; kept\r\n[Set]\r\nWakeOn=On\r\nMTop=2\r\n[Bayes]\r\nMode=GR\r\n");
}

TEST(UserFolders, NoSharedFolderStandsInForAMissingHome) {
#if defined(_WIN32)
  GTEST_SKIP() << "HOME and XDG_CONFIG_HOME are POSIX; Windows asks the shell for its folders";
#else
  // HOME is saved so it can be restored at the end.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("KESTRIX_REGISTRY");
  // An empty or relative HOME counts as missing: no config or desktop folder is given, and a
  // current-user registry write fails.
  for (const char* value : {"", "relative/home"}) {
    ::setenv("HOME", value, 1);
    EXPECT_EQ(platform::SpecialFolderPath(platform::SpecialFolder::UserConfig), "") << value;
    EXPECT_EQ(platform::SpecialFolderPath(platform::SpecialFolder::Desktop), "") << value;
    EXPECT_FALSE(platform::RegistryWrite(platform::Hive::CurrentUser, "Software", "x", "1"));
  }
  ::unsetenv("HOME");
  EXPECT_EQ(platform::SpecialFolderPath(platform::SpecialFolder::UserConfig), "");
  ::setenv("XDG_CONFIG_HOME", "/srv/config", 1);
  // XDG_CONFIG_HOME is used when set, with a separator appended; without it, the folder is HOME's
  // .config.
  EXPECT_EQ(platform::SpecialFolderPath(platform::SpecialFolder::UserConfig), "/srv/config/");
  ::setenv("HOME", "/home/alice", 1);
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(platform::SpecialFolderPath(platform::SpecialFolder::UserConfig), "/home/alice/.config/");
  ::setenv("HOME", home.c_str(), 1);
#endif
}

}  // namespace
