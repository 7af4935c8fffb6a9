// Host names of web links: their extraction from a message's text and the
// URL block list "Sparrel.ulb" (one host name per line, written by the user
// or another tool; the plug-in only reads it).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sparrel {

inline constexpr const char* kUrlBlockListFile = "Sparrel.ulb";
inline constexpr const char* kUrlExtractFile = "Sparrel.ult";

// The host parts of the first "http://" link of every line, lower-cased,
// sorted, without duplicates.
std::vector<std::string> ExtractUrls(std::string_view text);

class UrlBlockList {
 public:
  void Load(std::string_view fileText);
  void Clear();
  bool Empty() const { return hosts_.empty(); }
  const std::vector<std::string>& Hosts() const { return hosts_; }
  // A whole line equal to `host`, ignoring ASCII case.
  bool Contains(std::string_view host) const;
  // The first of `hosts` (in their order) that is listed.
  std::optional<std::string> FirstListed(const std::vector<std::string>& hosts) const;

 private:
  std::vector<std::string> hosts_;
  std::unordered_set<std::string> lowered_;
};

}  // namespace sparrel
