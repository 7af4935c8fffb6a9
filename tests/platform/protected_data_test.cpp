// Secrets protected for the current user: they come back whole, and a blob
// that was cut or altered does not open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.hpp"
#include "platform/protected_data.hpp"
#include "tests/support/child_process.hpp"

namespace {

namespace fs = std::filesystem;

class ProtectedDataTest : public ::testing::Test {
 protected:
  // On POSIX the key goes to the user's configuration folder: a fresh one here.
  ProtectedDataTest()
      : folder((fs::temp_directory_path() / ("sparrel-protect-" + std::to_string(platform::CurrentProcessId()))).string()),
        config("XDG_CONFIG_HOME", folder) {}
  ~ProtectedDataTest() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string folder;
  sparrel::test::ScopedEnvironment config;
};

TEST_F(ProtectedDataTest, RoundTripGivesBackEveryByte) {
  const std::string secrets[] = {"", "pw", "パスワード with spaces", std::string("a\0b\xff", 4), std::string(5000, 's')};
  for (const auto& secret : secrets) {
    const auto blob = platform::ProtectData(secret);
    ASSERT_TRUE(blob.has_value()) << secret.size();
    if (secret.size() >= 2) {
      EXPECT_EQ(blob->find(secret), std::string::npos) << "stored in the clear";
    }
    EXPECT_EQ(platform::UnprotectData(*blob), secret);
  }
  // The same secret twice gives two different blobs.
  EXPECT_NE(platform::ProtectData("same"), platform::ProtectData("same"));
}

TEST_F(ProtectedDataTest, ATamperedOrCutBlobIsRefused) {
  const std::string blob = platform::ProtectData("proxy password").value();
  // The first byte, one inside the encrypted secret and the last (the check
  // sits at the end of both forms). Windows' header fields between are its own.
  ASSERT_GT(blob.size(), 30u);
  for (const std::size_t at : {std::size_t{0}, blob.size() - 30, blob.size() - 1}) {
    std::string tampered = blob;
    tampered[at] = static_cast<char>(tampered[at] ^ 0x01);
    EXPECT_FALSE(platform::UnprotectData(tampered).has_value()) << "byte " << at;
  }
  EXPECT_FALSE(platform::UnprotectData(blob.substr(0, blob.size() - 1)).has_value());
  EXPECT_FALSE(platform::UnprotectData("").has_value());
  EXPECT_FALSE(platform::UnprotectData(std::string(64, 'x')).has_value());
}

}  // namespace
