// The rejected top-level domains: the check list of the settings dialog's
// TLD page, filled from the embedded "TLD" text, with its ticks kept in
// "Sparrel.tld" ([Tld] Count = entries less one, keys "0".."Count" = "1"/"0").
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Profile;
}

namespace sparrel {

inline constexpr const char* kTldTicksFile = "Sparrel.tld";

class RejectedTldList {
 public:
  void LoadEntries(std::string_view text);  // one entry per line; clears the ticks
  const std::vector<std::string>& Entries() const { return entries_; }
  std::size_t Size() const { return entries_.size(); }

  bool Ticked(std::size_t i) const { return i < ticked_.size() && ticked_[i]; }
  void SetTicked(std::size_t i, bool on);
  void TickAll(bool on);  // the page's "全て選択" and "全て解除"

  // Ticks positions 0 to Count from the file's keys; positions past the list
  // are ignored. Returns the Count read (0 when absent or not a number).
  long long ReadTicks(const platform::Profile& file);
  // Sets Count and one key per position in `file` (nothing for an empty list).
  void WriteTicks(platform::Profile& file) const;

  // The text before the entry's first "-", trimmed (".jp  -  Japan" -> ".jp").
  static std::string KeyOf(std::string_view entry);
  // The first ticked entry whose key equals `domain` (case-sensitive), as the
  // filter names it in its result header.
  std::optional<std::string> FindRejected(std::string_view domain) const;

 private:
  std::vector<std::string> entries_;
  std::vector<bool> ticked_;
};

}  // namespace sparrel
