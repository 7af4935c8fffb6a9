// The installation identifier: the MD5 digest of random letters around the
// current date and time, as 32 lower-case hexadecimal digits.
#pragma once
#include <random>
#include <string>

#include "platform/clock.hpp"

namespace sparrel {

std::string RandomIdSeedText(std::mt19937& random, const platform::DateTime& now);
std::string Md5Hex(const std::string& bytes);
std::string MakeRandomId(std::mt19937& random, const platform::DateTime& now);

}  // namespace sparrel
