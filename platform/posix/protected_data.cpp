/*
 * Encrypts and decrypts data with AES-256-GCM under a random per-user key kept in a private file
 * in the user's config folder. ProtectData creates the key on first use, but UnprotectData never
 * does, so it fails without one. A blob is the 12-byte nonce, then the ciphertext, then the
 * 16-byte tag.
 */
#include "platform/protected_data.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "platform/files.hpp"

namespace platform {
namespace {

constexpr int kKeySize = 32, kNonceSize = 12, kTagSize = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<std::string> UserKey(bool create) {
  const std::string path = ProtectionKeyPath();
  if (path.empty()) return std::nullopt;
  // A key file of the wrong length counts as absent, and it is replaced when create is true.
  if (auto key = ReadFile(path); key && key->size() == kKeySize) return key;
  if (!create) return std::nullopt;
  std::string key(kKeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) return std::nullopt;
  // The folder part keeps its trailing slash.
  CreateFolders(path.substr(0, path.rfind('/') + 1));
  if (!WritePrivateFile(path, key)) return std::nullopt;
  return key;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

std::string ProtectionKeyPath() {
  const std::string config = SpecialFolderPath(SpecialFolder::UserConfig);
  return config.empty() ? std::string() : config + "sparrel/user.key";
}

std::optional<std::string> ProtectData(const std::string& plain) {
  const auto key = UserKey(true);
  std::string nonce(kNonceSize, '\0');
  if (!key || RAND_bytes(Bytes(nonce), kNonceSize) != 1) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // GCM ciphertext is as long as the plaintext, so the extra room holds the tag.
  std::string out(plain.size() + kTagSize, '\0');
  int len = 0, fin = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(*key), Bytes(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), Bytes(out), &len, Bytes(plain), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), Bytes(out) + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, Bytes(out) + len + fin) != 1)
    return std::nullopt;
  out.resize(static_cast<std::size_t>(len + fin + kTagSize));
  // Example: a 5-byte plaintext gives 12 + 5 + 16 = 33 bytes.
  return nonce + out;
}

std::optional<std::string> UnprotectData(const std::string& blob) {
  const auto key = UserKey(false);
  // The smallest valid blob is 28 bytes, which is what an empty plaintext produces.
  if (!key || blob.size() < static_cast<std::size_t>(kNonceSize + kTagSize)) return std::nullopt;
  const std::string nonce = blob.substr(0, kNonceSize);
  const std::string body = blob.substr(kNonceSize, blob.size() - kNonceSize - kTagSize);
  std::string tag = blob.substr(blob.size() - kTagSize);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // The extra byte keeps the buffer non-empty even when the body is empty.
  std::string out(body.size() + 1, '\0');
  int len = 0, fin = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(*key), Bytes(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), Bytes(out), &len, Bytes(body), static_cast<int>(body.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, Bytes(tag)) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), Bytes(out) + len, &fin) != 1)
    return std::nullopt;
  out.resize(static_cast<std::size_t>(len + fin));
  return out;
}

}  // namespace platform
