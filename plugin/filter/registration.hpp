// Spam registration with the list server: the addresses waiting in the
// cache for the minute tick, and the request that sends them.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace sparrel {

// RegistrationCache: spam registrations (IP address texts) waiting for the
// minute tick; kept in memory only (a process object), so addresses still
// cached when the host ends are lost.
struct RegistrationCacheList {
  std::vector<std::string> addresses;
};
std::vector<std::string>& RegistrationCache();

// One tick's share of the cache: the first 99 addresses in ascending text
// order without duplicates are sent, the rest are kept for later ticks.
struct RegistrationBatch {
  std::vector<std::string> send, keep;
};
RegistrationBatch SplitRegistrationCache(std::vector<std::string> cache);

// SendSpamIps: the list server's registration request for these addresses;
// answers its result text ("OK..." or "NG..."), "NG" while no request is
// installed. The request is installed from outside until the HTTP client
// exists (it replaces this seam); tests install a stand-in for the server.
std::string SendSpamIps(const std::vector<std::string>& ips);
using SpamIpSender = std::function<std::string(const std::vector<std::string>&)>;
void SetSpamIpSender(SpamIpSender sender);

}  // namespace sparrel
