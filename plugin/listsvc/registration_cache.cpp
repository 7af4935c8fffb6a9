/*
 * Keeps the registration cache sorted and free of duplicates by binary-search insertion while
 * sorted_ holds, and appends without checks once insertion order is switched on.
 * SplitRegistrationCache sorts and deduplicates the given copy, then cuts it into one request's
 * share and the rest.
 */
#include "plugin/listsvc/registration_cache.hpp"

#include <algorithm>

#include "plugin/core/process_object.hpp"

namespace sparrel {

void AddressCache::Add(const std::string& address) {
  if (!sorted_) {
    items_.push_back(address);
    return;
  }
  const auto at = std::lower_bound(items_.begin(), items_.end(), address);
  // An address already present is not added again.
  if (at == items_.end() || *at != address) items_.insert(at, address);
}

void AddressCache::Assign(std::vector<std::string> items) {
  if (sorted_) {
    // Deduplication happens only in sorted mode; in insertion order the items are kept as given.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
  }
  items_ = std::move(items);
}

AddressCache& RegistrationCache() { return ProcessObject<AddressCache>::Current(); }

RegistrationBatch SplitRegistrationCache(std::vector<std::string> cache) {
  constexpr std::size_t kAddressesPerRequest = 99;
  std::sort(cache.begin(), cache.end());
  cache.erase(std::unique(cache.begin(), cache.end()), cache.end());
  RegistrationBatch batch;
  // With fewer than 99 addresses all are sent and `keep` is empty.
  const auto cut = cache.begin() + static_cast<std::ptrdiff_t>(std::min(cache.size(), kAddressesPerRequest));
  batch.send.assign(cache.begin(), cut);
  batch.keep.assign(cut, cache.end());
  return batch;
}

}  // namespace sparrel
