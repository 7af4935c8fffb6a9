// MD5 against the test suite of its definition (RFC 1321).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/md5.hpp"

namespace {

// Writes each byte as two lower-case hex digits. The cast to unsigned char keeps bytes above 0x7F
// from being sign-extended into longer output.
std::string Hex(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(c));
    hex += buf;
  }
  return hex;
}

// Md5Digest returns the 16 raw digest bytes, which Hex turns into the 32-character form the
// vectors use.
TEST(Md5, KnownVectors) {
  struct Case {
    std::string input, digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(platform::Md5Digest(c.input)), c.digest) << c.input;
  // Bytes, not a C string: a zero byte counts.
  EXPECT_EQ(Hex(platform::Md5Digest(std::string("\0", 1))), "93b885adfe0da089cdf634904fd59f71");
}

}  // namespace
