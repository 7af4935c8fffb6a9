#include "plugin/filter/url_list.hpp"

#include <set>

#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {
namespace {

std::string_view CutBefore(std::string_view s, char c) { return s.substr(0, s.find(c)); }

std::string_view CutBeforeDoubleByte(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(s[i]))) return s.substr(0, i);
  }
  return s;
}

// The host part of the link that starts at "http://" in `s`.
std::string HostOfLink(std::string_view s) {
  if (s.find(' ') != std::string_view::npos) {
    s = CutBefore(s, ' ');
  } else if (s.find('"') != std::string_view::npos) {
    s = CutBefore(s, '"');
  } else {
    s = CutBefore(s, '>');
  }
  s = CutBefore(CutBefore(CutBeforeDoubleByte(s), '"'), '?');
  s.remove_prefix(7);
  return ToLowerAscii(CutBefore(s, '/'));
}

// A host needs a dot, no "@" and more than five characters, so "a.com" (5) is dropped.
bool Retained(const std::string& host) {
  return host.find('@') == std::string::npos && host.find('.') != std::string::npos && host.size() > 5;
}

}  // namespace

std::vector<std::string> ExtractUrls(std::string_view text) {
  const bool logOn = State().settings.LoggingOn();
  const auto lines = SplitLines(text);
  if (logOn) Log(" [URL Extract]SourceCount " + std::to_string(lines.size()));
  std::set<std::string> hosts;
  for (const auto& line : lines) {
    const auto at = line.find("http://");
    if (at == std::string::npos) continue;
    std::string host = HostOfLink(std::string_view(line).substr(at));
    if (logOn) Log(" [URL Extract]FindURL " + host);
    if (Retained(host)) hosts.insert(std::move(host));
  }
  return {hosts.begin(), hosts.end()};
}

void UrlBlockList::Load(std::string_view fileText) {
  hosts_ = SplitLines(fileText);
  lowered_.clear();
  // hosts_ keeps the lines as written; this set holds their lower-cased forms, which Contains
  // compares against.
  for (const auto& h : hosts_) lowered_.insert(ToLowerAscii(h));
}

void UrlBlockList::Clear() {
  hosts_.clear();
  lowered_.clear();
}

bool UrlBlockList::Contains(std::string_view host) const { return lowered_.count(ToLowerAscii(host)) > 0; }

std::optional<std::string> UrlBlockList::FirstListed(const std::vector<std::string>& hosts) const {
  for (const auto& h : hosts) {
    if (Contains(h)) return h;
  }
  return std::nullopt;
}

}  // namespace sparrel
