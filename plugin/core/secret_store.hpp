// Per-user protection of stored secrets (the proxy password). A protected
// value is "PROT:" + Base64(nonce | AES-256-GCM ciphertext | tag) under a key
// kept in a file that only its owner can read; it cannot be read back by
// another user or on another machine. An older value without the prefix is
// the Base64 text of the secret and is still read.
#pragma once
#include <optional>
#include <string>

namespace sparrel {

std::string ProtectSecret(const std::string& secret);
// nullopt when a protected value cannot be opened (another user's key, damage).
std::optional<std::string> UnprotectSecret(const std::string& stored);
std::string SecretKeyPath();

}  // namespace sparrel
