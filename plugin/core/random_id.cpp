/*
 * Builds the installation id: 16 random capitals, the date-time stamp and 16 random lower-case
 * letters, hashed with MD5 and written as hex. The generator and the time are passed in, so a
 * seeded generator and a fixed time give a repeatable id.
 */
#include "plugin/core/random_id.hpp"

#include <cstdio>

#include "platform/md5.hpp"
#include "plugin/core/date_time.hpp"

namespace sparrel {

namespace {
// `count` letters drawn uniformly from first to first + 24 ("A".."Y", not "Z").
std::string Letters(std::mt19937& random, char first, int count) {
  std::uniform_int_distribution<int> pick(0, 24);
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>(first + pick(random));
  return s;
}
}  // namespace

std::string RandomIdSeedText(std::mt19937& random, const platform::DateTime& now) {
  std::string upper = Letters(random, 'A', 16);
  std::string stamp = ShortDateLongTime(now);
  return upper + stamp + Letters(random, 'a', 16);
}

std::string Md5Hex(const std::string& bytes) {
  std::string hex;
  for (const char byte : platform::Md5Digest(bytes)) {
    char buf[3];
    // The cast to unsigned char keeps a high byte from sign-extending, so 0xAB prints as "ab",
    // giving two digits per byte.
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(byte));
    hex += buf;
  }
  return hex;
}

std::string MakeRandomId(std::mt19937& random, const platform::DateTime& now) {
  return Md5Hex(RandomIdSeedText(random, now));
}

}  // namespace sparrel
