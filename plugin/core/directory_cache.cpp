/*
 * Fills the cached service addresses from a text of keys with one ValueAfterKey lookup per field.
 * The investigation site's name and address come from the second pair of keys when secondSite is
 * set, and from the first otherwise.
 */
#include "plugin/core/settings.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {

void DirectoryCache::ReadServiceKeys(const std::string& keys, bool secondSite) {
  spamCheckHost = ValueAfterKey(keys, "SpamCheckHost");
  spamRegistUrl = ValueAfterKey(keys, "SpamRegistURL");
  spamCheckUrl = ValueAfterKey(keys, "SpamCheckURL");
  spamWhiteUrl = ValueAfterKey(keys, "SpamWhiteURL");
  spamHitUrl = ValueAfterKey(keys, "SpamHitURL");
  superHost = ValueAfterKey(keys, "SuperHost");
  superUrl = ValueAfterKey(keys, "SuperURL");
  investigationSiteName = ValueAfterKey(keys, secondSite ? "hdpar2" : "hdpar1");
  investigationSiteUrl = ValueAfterKey(keys, secondSite ? "hdparURL2" : "hdparURL1");
}

}  // namespace sparrel
