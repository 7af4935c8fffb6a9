// Secrets protected by the system for the current user (DPAPI): the keys are
// the user's own and kept by Windows; the blob carries its own integrity check.
#include <windows.h>
#include <dpapi.h>

#include "platform/protected_data.hpp"

namespace platform {
namespace {

DATA_BLOB In(const std::string& bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Takes the system's output buffer, wiping it once copied: it may hold the secret.
std::string Take(DATA_BLOB& out) {
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return bytes;
}

}  // namespace

std::string ProtectionKeyPath() { return {}; }

std::optional<std::string> ProtectData(const std::string& plain) {
  DATA_BLOB in = In(plain), out{};
  if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return std::nullopt;
  return Take(out);
}

std::optional<std::string> UnprotectData(const std::string& blob) {
  DATA_BLOB in = In(blob), out{};
  if (blob.empty() || !::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  return Take(out);
}

}  // namespace platform
