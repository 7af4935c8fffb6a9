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

class RegistryTest : public ::testing::Test {
 protected:
  // On POSIX the hives are files in a fresh folder; on Windows the keys are
  // real ones under a name of this run, deleted afterwards.
  RegistryTest()
      : folder((fs::temp_directory_path() / ("sparrel-registry-" + std::to_string(platform::CurrentProcessId()))).string()),
        substitute("KESTRIX_REGISTRY", folder),
        root("Software\\SparrelTest" + std::to_string(platform::CurrentProcessId())) {}
  ~RegistryTest() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
#if defined(_WIN32)
    const std::wstring key(root.begin(), root.end());
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      ::RegDeleteTreeW(hive, key.c_str());
      ::RegDeleteKeyW(hive, key.c_str());
    }
#endif
  }
  std::string folder;
  sparrel::test::ScopedEnvironment substitute;
  std::string root;
};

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
  EXPECT_FALSE(platform::RegistryKeyExists(Hive::LocalMachine, root + "\\Only"));
}

TEST_F(RegistryTest, NumberValuesReadAsDecimalText) {
#if !defined(_WIN32)
  GTEST_SKIP() << "the file-backed substitute stores texts only";
#else
  const std::wstring key = std::wstring(root.begin(), root.end()) + L"\\Internet Settings";
  HKEY handle = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  const DWORD enabled = 1;
  ::RegSetValueExW(handle, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled), sizeof enabled);
  ::RegCloseKey(handle);
  EXPECT_EQ(platform::RegistryRead(Hive::CurrentUser, root + "\\Internet Settings", "ProxyEnable"), "1");
#endif
}

}  // namespace
