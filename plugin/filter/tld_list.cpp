/*
 * Holds the rejected top-level-domain entries, one per text line, each with its own tick. The
 * ticks are stored in the profile's "Tld" section. FindRejected matches only ticked entries,
 * comparing the text before the first '-'.
 */
#include "plugin/filter/tld_list.hpp"

#include "platform/profile.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {

void RejectedTldList::LoadEntries(std::string_view text) {
  entries_ = SplitLines(text);
  // Loading resets every tick to false and keeps ticked_ as long as entries_, which the index
  // loops rely on.
  ticked_.assign(entries_.size(), false);
}

void RejectedTldList::SetTicked(std::size_t i, bool on) {
  if (i < ticked_.size()) ticked_[i] = on;
}

void RejectedTldList::TickAll(bool on) { ticked_.assign(entries_.size(), on); }

namespace {
// A profile boolean: an integer other than 0 is true; anything else the default.
bool ProfileBool(const platform::Profile& file, const std::string& key) {
  const auto v = TryInteger(file.Get("Tld", key, ""));
  return v && *v != 0;
}
}  // namespace

long long RejectedTldList::ReadTicks(const platform::Profile& file) {
  const long long count = TryInteger(file.Get("Tld", "Count", "0")).value_or(0);
  // "Count" holds the last index, not the number of ticks, so Count 2 reads keys 0, 1 and 2. A
  // missing or non-integer key reads as false.
  for (long long i = 0; i <= count && i < static_cast<long long>(entries_.size()); ++i)
    ticked_[static_cast<std::size_t>(i)] = ProfileBool(file, std::to_string(i));
  return count;
}

void RejectedTldList::WriteTicks(platform::Profile& file) const {
  if (entries_.empty()) return;
  // Writes size minus one to match the inclusive loop in ReadTicks: 3 entries give Count 2.
  file.Set("Tld", "Count", std::to_string(entries_.size() - 1));
  for (std::size_t i = 0; i < entries_.size(); ++i) file.Set("Tld", std::to_string(i), ticked_[i] ? "1" : "0");
}

// An entry such as "com - commercial" gives the key "com"; an entry without '-' is taken whole,
// trimmed.
std::string RejectedTldList::KeyOf(std::string_view entry) { return Trim(entry.substr(0, entry.find('-'))); }

std::optional<std::string> RejectedTldList::FindRejected(std::string_view domain) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (ticked_[i] && KeyOf(entries_[i]) == domain) return entries_[i];
  }
  return std::nullopt;
}

}  // namespace sparrel
