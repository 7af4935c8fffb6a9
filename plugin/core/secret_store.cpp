/*
 * Wraps the platform's per-user data protection. Protecting gives "PROT:" plus the Base64 of the
 * blob; reading strips the prefix, decodes it and opens the blob, while a value without the prefix
 * is read in its older form.
 */
#include "plugin/core/secret_store.hpp"

#include "platform/protected_data.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {
namespace {
constexpr std::string_view kPrefix = "PROT:";
}  // namespace

std::string SecretKeyPath() { return platform::ProtectionKeyPath(); }

bool IsProtectedSecret(const std::string& stored) { return StartsWith(stored, kPrefix); }

std::optional<std::string> ProtectSecret(const std::string& secret) {
  // An empty secret stays empty in both directions and never calls the platform.
  if (secret.empty()) return std::string();
  const auto blob = platform::ProtectData(secret);
  if (!blob) return std::nullopt;
  return std::string(kPrefix) + Base64Encode(*blob);
}

std::optional<std::string> UnprotectSecret(const std::string& stored, OlderSecretForm older) {
  if (stored.empty()) return std::string();
  // The older form decides the result: Base64-decoded for the old proxy password, or the text
  // as-is for a plain one.
  if (!IsProtectedSecret(stored)) return older == OlderSecretForm::Base64 ? Base64Decode(stored) : stored;
  return platform::UnprotectData(Base64Decode(std::string_view(stored).substr(kPrefix.size())));
}

}  // namespace sparrel
