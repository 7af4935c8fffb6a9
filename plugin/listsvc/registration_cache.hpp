// RegistrationCache: the IP addresses (dotted texts) waiting to be sent to
// the list server as spam senders, in memory only. It is sorted (text order,
// which for addresses is the same with or without case) and without
// duplicates, unless switched to insertion order with duplicates kept.
//
// Filled by the spam registration and by the incoming filter on a Bayes
// verdict (when registrations are cached); emptied by the registration and,
// 99 addresses at a time, by the minute tick. The situation check and the
// registration-check request keep their addresses apart: whatever is in
// here ends up reported as spam.
#pragma once
#include <string>
#include <vector>

namespace sparrel {

class AddressCache {
 public:
  void Add(const std::string& address);
  void Clear() { items_.clear(); }
  // From here on: insertion order, duplicates kept (the present items stay).
  void KeepInsertionOrder() { sorted_ = false; }
  bool Sorted() const { return sorted_; }
  const std::vector<std::string>& Items() const { return items_; }
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  // Replaces the content (the addresses a batch send held back).
  void Assign(std::vector<std::string> items);

 private:
  std::vector<std::string> items_;
  bool sorted_ = true;
};

// The process's RegistrationCache (a process object; lost when the host ends).
AddressCache& RegistrationCache();

// One tick's share of the cache: the first 99 addresses in ascending text
// order without duplicates are sent, the rest are kept for later ticks.
struct RegistrationBatch {
  std::vector<std::string> send, keep;
};
RegistrationBatch SplitRegistrationCache(std::vector<std::string> cache);

}  // namespace sparrel
