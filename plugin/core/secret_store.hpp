// Per-user protection of stored secrets (the proxy and SpamCop passwords). A
// protected value is "PROT:" + Base64 of the platform's protected blob
// (platform/protected_data.hpp); it cannot be read back by another user or
// on another machine. Older installations stored the proxy password as its Base64 text
// and the SpamCop password in the clear; both forms are still read.
#pragma once
#include <optional>
#include <string>

namespace sparrel {

// How a value without the "PROT:" prefix was stored by older installations.
enum class OlderSecretForm { Base64, Plain };

// nullopt when the secret cannot be protected: no per-user folder for the key
// (the key never goes to a shared folder), or the key cannot be made. The
// caller then stores nothing rather than the secret in the clear.
std::optional<std::string> ProtectSecret(const std::string& secret);
// nullopt when a protected value cannot be opened (another user's key, damage).
std::optional<std::string> UnprotectSecret(const std::string& stored, OlderSecretForm older);
bool IsProtectedSecret(const std::string& stored);
// The per-user key file (POSIX); empty when the user's own configuration
// folder is unknown, and on Windows.
std::string SecretKeyPath();

}  // namespace sparrel
