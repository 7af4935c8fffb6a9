// The MD5 digest (for identifiers, never for security).
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The 16 bytes of the digest.
std::string Md5Digest(std::string_view bytes);

}  // namespace platform
