// Protection of small secrets (stored passwords) for the current user: a
// protected blob opens again only for the same user on the same machine, and
// a blob that was altered does not open at all. On Windows this is the
// system's data protection (DPAPI); on POSIX it is AES-256-GCM under a random
// key in a file that only its owner can read, in the user's own configuration
// folder (blob: 12-byte nonce | ciphertext | 16-byte tag). There is no
// built-in key on either.
#pragma once
#include <optional>
#include <string>

namespace platform {

// nullopt when the data cannot be protected (POSIX: no folder of the user's
// own for the key, which never goes to a shared folder, or the key cannot be
// made).
std::optional<std::string> ProtectData(const std::string& plain);
// nullopt when the blob cannot be opened: another user's, damaged or altered.
std::optional<std::string> UnprotectData(const std::string& blob);
// The per-user key file on POSIX; empty when the user's own folder is
// unknown, and on Windows, which keeps its keys itself.
std::string ProtectionKeyPath();

}  // namespace platform
