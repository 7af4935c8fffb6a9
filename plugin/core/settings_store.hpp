// Reading and writing "Sparrel.ini".
#pragma once
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/profile.hpp"
#include "plugin/core/settings.hpp"

namespace sparrel {

inline constexpr const char* kSettingsFile = "Sparrel.ini";

// The plug-in folder can neither be found nor created, or the settings file
// cannot be read.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string SettingsPath();  // plug-in folder + "Sparrel.ini"

// Reads every key into the settings record of the process state; returns true
// when "Sparrel.ini" did not exist before the call (first start). Raises
// SettingsError for the plug-in folder and for a settings file that exists
// but cannot be read, and ConversionError for a value that is not a number
// where one is expected.
bool ReadSettings(std::mt19937& random);

// Writes the keys the dialog's Apply writes, in its order, with one read and
// one write of the file. `writeTld` writes the rejected-domain ticks file
// first; `smallSizeChanged` adds SmallDataSize. False when the file could not
// be read or written (it then stays as it was) or the proxy password could not
// be protected (the stored one then stays).
bool ApplySettings(const Settings& s, const std::function<void()>& writeTld, bool smallSizeChanged);

// The [Proxy] section (the password decrypted): the settings reader's, and
// ApplyProxySettings' before every download.
ProxySettings ReadProxySettings(const platform::Profile& profile);

// One key, opening, writing and closing the file.
void WriteSetting(const std::string& section, const std::string& key, const std::string& value);
// A password, stored protected; false (and nothing written) when it cannot be
// protected or the file cannot be written.
bool WriteSecretSetting(const std::string& section, const std::string& key, const std::string& secret);

}  // namespace sparrel
