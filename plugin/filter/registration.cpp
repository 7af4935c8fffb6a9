/*
 * Keeps spam registrations waiting in a process object and cuts each tick's batch from them. The
 * send goes to the request installed last, which is held in a function-local static; with none
 * installed it answers "NG".
 */
#include "plugin/filter/registration.hpp"

#include <algorithm>

#include "plugin/core/process_object.hpp"

namespace sparrel {
namespace {

constexpr std::size_t kAddressesPerRequest = 99;

SpamIpSender& Sender() {
  static SpamIpSender sender;
  return sender;
}

}  // namespace

std::vector<std::string>& RegistrationCache() { return ProcessObject<RegistrationCacheList>::Current().addresses; }

RegistrationBatch SplitRegistrationCache(std::vector<std::string> cache) {
  std::sort(cache.begin(), cache.end());
  cache.erase(std::unique(cache.begin(), cache.end()), cache.end());
  RegistrationBatch batch;
  // min keeps the cut inside the list: 40 distinct addresses give 40 sent and 0 kept, while 150
  // give 99 sent and 51 kept.
  const auto cut = cache.begin() + static_cast<std::ptrdiff_t>(std::min(cache.size(), kAddressesPerRequest));
  batch.send.assign(cache.begin(), cut);
  batch.keep.assign(cut, cache.end());
  return batch;
}

std::string SendSpamIps(const std::vector<std::string>& ips) { return Sender() ? Sender()(ips) : "NG"; }

void SetSpamIpSender(SpamIpSender sender) { Sender() = std::move(sender); }

}  // namespace sparrel
