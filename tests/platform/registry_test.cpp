// The registry's two hives: texts in the mail client's code page go in and
// come back unchanged, missing keys and values read as missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.hpp"
#include "platform/registry.hpp"
#include "platform/text_codec.hpp"
#include "tests/support/child_process.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using platform::Hive;

// Each test gets its own folder and root key, both named by the process id, so runs in separate
// processes stay apart; members are built in declaration order, so folder is set before substitute
// takes it as the value of KESTRIX_REGISTRY.
class RegistryTest : public ::testing::Test {
 protected:
  // On POSIX the hives are files in a fresh folder; on Windows the keys are
  // real ones under a name of this run, deleted afterwards.
  RegistryTest()
      : folder((fs::temp_directory_path() / ("sparrel-registry-" + std::to_string(platform::CurrentProcessId()))).string()),
        substitute("KESTRIX_REGISTRY", folder),
        root("Software\\SparrelTest" + std::to_string(platform::CurrentProcessId())) {}
  ~RegistryTest() override {
    // The error_code form of remove_all cannot throw, so a folder that was never made causes no
    // exception in the destructor.
    std::error_code ec;
    fs::remove_all(folder, ec);
#if defined(_WIN32)
    // Widening char by char is enough here because root holds only ASCII letters, digits and
    // backslashes.
    const std::wstring key(root.begin(), root.end());
    // RegDeleteTreeW clears the key's subkeys and values, and RegDeleteKeyW then removes the key
    // itself; results are ignored, since a hive the test never wrote has no such key.
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      ::RegDeleteTreeW(hive, key.c_str());
      ::RegDeleteKeyW(hive, key.c_str());
    }
#endif
  }
  std::string folder;
  sparrel::test::ScopedEnvironment substitute;
  // Prefix of every key the tests write, in either hive.
  std::string root;
};

// Each hive starts with nothing under root, so the first reads miss; an empty value reads back as
// an empty text, not as missing.
TEST_F(RegistryTest, ValuesRoundTripInBothHives) {
  const std::string key = root + "\\Orvane\\K2\\Settings";
  const std::string japanese = platform::Utf8ToCp932("C:\\メール\\データ\\");
  for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    EXPECT_FALSE(platform::RegistryKeyExists(hive, key));
    EXPECT_FALSE(platform::RegistryRead(hive, key, "DataDir").has_value());
    ASSERT_TRUE(platform::RegistryWrite(hive, key, "DataDir", japanese));
    ASSERT_TRUE(platform::RegistryWrite(hive, key, "Empty", ""));
    EXPECT_TRUE(platform::RegistryKeyExists(hive, key));
    EXPECT_EQ(platform::RegistryRead(hive, key, "DataDir"), japanese);
    EXPECT_EQ(platform::RegistryRead(hive, key, "Empty"), "");
    EXPECT_FALSE(platform::RegistryRead(hive, key, "Missing").has_value());
    ASSERT_TRUE(platform::RegistryWrite(hive, key, "DataDir", "D:\\Mail\\"));  // replaced, not added
    EXPECT_EQ(platform::RegistryRead(hive, key, "DataDir"), "D:\\Mail\\");
  }
  // The hives are apart.
  ASSERT_TRUE(platform::RegistryWrite(Hive::CurrentUser, root + "\\Only", "Where", "user"));
  // A key written only to the user hive does not appear in the machine hive.
  EXPECT_FALSE(platform::RegistryKeyExists(Hive::LocalMachine, root + "\\Only"));
}

TEST_F(RegistryTest, DeletingAKeyTakesTheKeysBelowItAndNoOther) {
  const std::string key = root + "\\Orvane\\K2";
  for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    ASSERT_TRUE(platform::RegistryWrite(hive, key, "Version", "2"));
    ASSERT_TRUE(platform::RegistryWrite(hive, key + "\\Settings", "DataDir", "D:\\Mail\\"));
    // K2Other starts with the same text as K2, so the deletion must match whole key names, not
    // text prefixes.
    ASSERT_TRUE(platform::RegistryWrite(hive, key + "Other", "Kept", "1"));  // a name that only starts alike
    EXPECT_TRUE(platform::RegistryDeleteKey(hive, root + "\\ORVANE\\k2"));  // names compare without case
    EXPECT_FALSE(platform::RegistryKeyExists(hive, key));
    EXPECT_FALSE(platform::RegistryKeyExists(hive, key + "\\Settings"));
    EXPECT_EQ(platform::RegistryRead(hive, key + "Other", "Kept"), "1");
    // Deleting a key that is already gone still reports success.
    EXPECT_TRUE(platform::RegistryDeleteKey(hive, key));  // gone already
  }
}

// A test, and the programs it starts, keep both hives below a key of their own.
TEST_F(RegistryTest, AKeyOfTheTestsOwnHoldsBothHives) {
#if !defined(_WIN32)
  GTEST_SKIP() << "the file-backed substitute's folder is the test's own already (KESTRIX_REGISTRY)";
#else
  const std::string settings = "Software\\Orvane\\K2\\Settings";
  {
    // While this variable is set, both hives land below root\Own in the user hive, each under a
    // subkey named for its hive, as the reads after the block show.
    const sparrel::test::ScopedEnvironment own("KESTRIX_REGISTRY_KEY", root + "\\Own");
    ASSERT_TRUE(platform::RegistryWrite(Hive::CurrentUser, settings, "DataDir", "user"));
    ASSERT_TRUE(platform::RegistryWrite(Hive::LocalMachine, settings, "DataDir", "machine"));
    EXPECT_EQ(platform::RegistryRead(Hive::CurrentUser, settings, "DataDir"), "user");
    EXPECT_EQ(platform::RegistryRead(Hive::LocalMachine, settings, "DataDir"), "machine");
  }
  // Read after the block, with the variable unset, through the paths the two writes actually
  // landed on.
  EXPECT_EQ(platform::RegistryRead(Hive::CurrentUser, root + "\\Own\\HKEY_CURRENT_USER\\" + settings, "DataDir"), "user");
  EXPECT_EQ(platform::RegistryRead(Hive::CurrentUser, root + "\\Own\\HKEY_LOCAL_MACHINE\\" + settings, "DataDir"),
            "machine");
  // Nothing reached the real machine hive under root.
  EXPECT_FALSE(platform::RegistryKeyExists(Hive::LocalMachine, root));
#endif
}

TEST_F(RegistryTest, NumberValuesReadAsDecimalText) {
#if !defined(_WIN32)
  GTEST_SKIP() << "the file-backed substitute stores texts only";
#else
  // Written through the Win32 API directly, since RegistryWrite takes texts only; the key sits
  // under root, so the destructor removes it.
  const std::wstring key = std::wstring(root.begin(), root.end()) + L"\\Internet Settings";
  HKEY handle = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  const DWORD enabled = 1;
  ::RegSetValueExW(handle, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled), sizeof enabled);
  ::RegCloseKey(handle);
  // The DWORD value 1 must read back as the text "1".
  EXPECT_EQ(platform::RegistryRead(Hive::CurrentUser, root + "\\Internet Settings", "ProxyEnable"), "1");
#endif
}

}  // namespace
