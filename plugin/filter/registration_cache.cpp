/*
 * AddressCache keeps its addresses sorted and without duplicates while sorted_ is set, and in
 * arrival order otherwise.
 */
#include "plugin/filter/registration_cache.hpp"

#include <algorithm>

namespace sparrel {

void AddressCache::Add(const std::string& address) {
  if (!sorted_) {
    items_.push_back(address);
    return;
  }
  const auto at = std::lower_bound(items_.begin(), items_.end(), address);
  // An address equal to the one at the insert point is already held, so it is not added again.
  if (at == items_.end() || *at != address) items_.insert(at, address);
}

void AddressCache::Assign(std::vector<std::string> items) {
  if (sorted_) {
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
  }
  items_ = std::move(items);
}

}  // namespace sparrel
