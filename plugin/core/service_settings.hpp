// Where the plug-in finds its list service, and how much it accepts from it.
// The addresses are fixed in the build (CMake cache values); each can be
// replaced by a key of the [Debug] section of "Sparrel.ini", for tests and
// private deployments of the list server.
#pragma once
#include <cstdint>
#include <string>

#include "platform/profile.hpp"

namespace sparrel {

struct ServiceSettings {
  // The service's version page, which carries the service directory.
  std::string versionPageUrl = SPARREL_VERSION_PAGE_URL;
  // Host (with an optional ":port") of the registration-check requests.
  std::string checkRequestHost = SPARREL_CHECK_REQUEST_HOST;
  // Host of the Combz service's reports.
  std::string combzHost = SPARREL_COMBZ_HOST;
  // SpamCop: its home page (the login page "mcgi" and the submission page
  // "sc" are under it), its free sign-up page, the mail domain of its old
  // submission addresses, and the domain its account mails are sent from.
  std::string spamCopUrl = SPARREL_SPAMCOP_URL;
  std::string spamCopSignUpUrl = SPARREL_SPAMCOP_SIGNUP_URL;
  std::string spamCopSubmitDomain = SPARREL_SPAMCOP_SUBMIT_DOMAIN;
  std::string spamCopMailDomain = SPARREL_SPAMCOP_MAIL_DOMAIN;
  // Largest reply body accepted from any server ([Set] "HTTPMaxSize", bytes);
  // far above the real list size, so only a broken or hostile reply reaches it.
  std::uint64_t httpMaxSize = kDefaultHttpMaxSize;

  static constexpr std::uint64_t kDefaultHttpMaxSize = 64ull << 20;
};

// [Debug] "VersionPageURL", "CheckRequestHost", "CombzHost", "SpamCopURL",
// "SpamCopSignUpURL", "SpamCopSubmitDomain", "SpamCopMailDomain" and [Set]
// "HTTPMaxSize" of a settings file; missing or empty keys keep the build's
// values, a size that is not a positive number keeps the default.
ServiceSettings ReadServiceSettings(const platform::Profile& profile);

}  // namespace sparrel
