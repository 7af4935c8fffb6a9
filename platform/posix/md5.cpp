/*
 * Computes the raw 16-byte MD5 digest of the given bytes with OpenSSL's EVP interface, and returns
 * an empty string on failure.
 */
#include "platform/md5.hpp"

#include <openssl/evp.h>

namespace platform {

std::string Md5Digest(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace platform
