// MD5 through the system's cryptography (CNG).
#include <windows.h>
#include <bcrypt.h>

#include "platform/md5.hpp"

namespace platform {

// Returns the 16 raw digest bytes, or an empty string when any CNG step fails; empty input hashes
// nothing and still finishes.
std::string Md5Digest(std::string_view bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) return {};
  std::string digest(16, '\0');
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // Fed in pieces that fit the call's 32-bit length.
  for (std::size_t at = 0; ok && at < bytes.size(); at += 1u << 30) {
    // Pieces of 2^30 bytes, so a 3 GiB input goes in as three calls.
    const std::string_view piece = bytes.substr(at, 1u << 30);
    ok = BCRYPT_SUCCESS(::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data())),
                                         static_cast<ULONG>(piece.size()), 0));
  }
  ok = ok && BCRYPT_SUCCESS(::BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), 16, 0));
  // Cleanup runs on every path once the provider is open; hash stays null if its creation failed.
  if (hash) ::BCryptDestroyHash(hash);
  ::BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok ? digest : std::string();
}

}  // namespace platform
