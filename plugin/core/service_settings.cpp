/*
 * Reads the list-service address overrides and the reply size limit from a settings profile, laid
 * over the build's defaults.
 */
#include "plugin/core/service_settings.hpp"

#include "plugin/core/text.hpp"

namespace sparrel {
namespace {
void Override(const platform::Profile& p, const char* key, std::string& value) {
  // The value is trimmed first, so a key that holds only spaces keeps the build's address.
  const std::string text = Trim(p.Get("Debug", key, ""));
  if (!text.empty()) value = text;
}
}  // namespace

ServiceSettings ReadServiceSettings(const platform::Profile& profile) {
  ServiceSettings s;
  Override(profile, "VersionPageURL", s.versionPageUrl);
  Override(profile, "CheckRequestHost", s.checkRequestHost);
  Override(profile, "CombzHost", s.combzHost);
  Override(profile, "SpamCopURL", s.spamCopUrl);
  Override(profile, "SpamCopSignUpURL", s.spamCopSignUpUrl);
  Override(profile, "SpamCopSubmitDomain", s.spamCopSubmitDomain);
  Override(profile, "SpamCopMailDomain", s.spamCopMailDomain);
  // Only a parsable positive integer replaces the limit; "0", "-5" or "abc" keep the 64 MiB
  // default.
  if (const auto size = TryInteger(profile.Get("Set", "HTTPMaxSize", "")); size && *size > 0)
    s.httpMaxSize = static_cast<std::uint64_t>(*size);
  return s;
}

}  // namespace sparrel
