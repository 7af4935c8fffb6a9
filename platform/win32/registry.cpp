// The system registry. Key paths, names and values cross as wide texts, so a
// Japanese value reads back in the mail client's code page.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/registry.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

using win32::Narrow;
using win32::Widen;

// Where a key of a hive lies: the hive's own root, or below the key that
// KESTRIX_REGISTRY_KEY names (see registry.hpp).
struct Place {
  HKEY root;
  std::wstring key;
};

Place PlaceOf(Hive hive, const std::string& key) {
  wchar_t redirect[512];
  const DWORD length = ::GetEnvironmentVariableW(L"KESTRIX_REGISTRY_KEY", redirect, 512);
  if (length == 0 || length >= 512)
    return {hive == Hive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, Widen(key)};
  return {HKEY_CURRENT_USER, std::wstring(redirect, length) +
                                 (hive == Hive::CurrentUser ? L"\\HKEY_CURRENT_USER\\" : L"\\HKEY_LOCAL_MACHINE\\") +
                                 Widen(key)};
}

class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) ::RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::optional<std::string> RegistryRead(Hive hive, const std::string& key, const std::string& name) {
  Key k;
  const Place place = PlaceOf(hive, key);
  if (::RegOpenKeyExW(place.root, place.key.c_str(), 0, KEY_QUERY_VALUE, k.Out()) != ERROR_SUCCESS) return std::nullopt;
  const std::wstring valueName = Widen(name);
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(k.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  // A value may grow between the two calls: ask again with the new size.
  std::wstring data;
  LSTATUS status = ERROR_MORE_DATA;
  while (status == ERROR_MORE_DATA) {
    data.assign(size / sizeof(wchar_t) + 2, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    status = ::RegQueryValueExW(k.Get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  }
  if (status != ERROR_SUCCESS) return std::nullopt;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      // The stored text may or may not end in a zero.
      data.resize(size / sizeof(wchar_t));
      if (const auto end = data.find(L'\0'); end != std::wstring::npos) data.resize(end);
      return Narrow(data);
    }
    case REG_DWORD: {
      DWORD number = 0;
      if (size < sizeof number) return std::nullopt;
      std::memcpy(&number, data.data(), sizeof number);
      return std::to_string(number);
    }
    default: return std::nullopt;  // binary and multi-string values are no text
  }
}

bool RegistryWrite(Hive hive, const std::string& key, const std::string& name, const std::string& value) {
  Key k;
  const Place place = PlaceOf(hive, key);
  if (::RegCreateKeyExW(place.root, place.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        k.Out(), nullptr) != ERROR_SUCCESS)
    return false;
  const std::wstring text = Widen(value);
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(k.Get(), Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
         ERROR_SUCCESS;
}

bool RegistryKeyExists(Hive hive, const std::string& key) {
  Key k;
  const Place place = PlaceOf(hive, key);
  return ::RegOpenKeyExW(place.root, place.key.c_str(), 0, KEY_READ, k.Out()) == ERROR_SUCCESS;
}

bool RegistryDeleteKey(Hive hive, const std::string& key) {
  const Place place = PlaceOf(hive, key);
  ::RegDeleteTreeW(place.root, place.key.c_str());
  ::RegDeleteKeyW(place.root, place.key.c_str());
  return !RegistryKeyExists(hive, key);
}

}  // namespace platform
