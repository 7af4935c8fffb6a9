/*
 * Resolves a reference against a base address. Both are split into scheme, authority, path, query
 * and fragment, the parts are merged by RFC 3986's rules, dot segments are removed from the merged
 * path, and the parts are joined again. SplitUrl and RemoveDotSegments keep no state between
 * calls.
 */
#include "platform/url_reference.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace platform {
namespace {

// A web address's parts (RFC 3986, appendix B); absent parts are nullopt.
struct UrlParts {
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;
};

UrlParts SplitUrl(const std::string& url) {
  UrlParts parts;
  std::size_t at = 0;
  const auto colon = url.find_first_of(":/?#");
  if (colon != std::string::npos && colon > 0 && url[colon] == ':') {
    parts.scheme = url.substr(0, colon);
    at = colon + 1;
  }
  if (url.compare(at, 2, "//") == 0) {
    const auto end = url.find_first_of("/?#", at + 2);
    parts.authority = url.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
    at = end == std::string::npos ? url.size() : end;
  }
  const auto pathEnd = std::min(url.find_first_of("?#", at), url.size());
  parts.path = url.substr(at, pathEnd - at);
  at = pathEnd;
  if (at < url.size() && url[at] == '?') {
    const auto end = std::min(url.find('#', at), url.size());
    parts.query = url.substr(at + 1, end - at - 1);
    at = end;
  }
  // Anything left here starts with '#', so the fragment is what follows it.
  if (at < url.size()) parts.fragment = url.substr(at + 1);
  return parts;
}

// "." and ".." segments of a path resolved (RFC 3986, 5.2.4).
std::string RemoveDotSegments(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (in.rfind("../", 0) == 0) in.erase(0, 3);
    else if (in.rfind("./", 0) == 0) in.erase(0, 2);
    else if (in.rfind("/./", 0) == 0) in.erase(0, 2);
    else if (in == "/.") in = "/";
    else if (in.rfind("/../", 0) == 0 || in == "/..") {
      in = in.size() == 3 ? "/" : in.substr(3);
      const auto slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // Moves one segment, with its leading slash, from input to output: in "/a/b" moves "/a".
      const auto next = in.find('/', 1);
      out += in.substr(0, next);
      in.erase(0, next == std::string::npos ? in.size() : next);
    }
  }
  return out;
}

}  // namespace

std::string ResolveReference(const std::string& baseUrl, const std::string& reference) {
  const UrlParts base = SplitUrl(baseUrl), ref = SplitUrl(reference);
  UrlParts target;
  if (ref.scheme) {
    target = ref;
    target.path = RemoveDotSegments(ref.path);
  } else {
    target.scheme = base.scheme;
    if (ref.authority) {
      target.authority = ref.authority;
      target.path = RemoveDotSegments(ref.path);
      target.query = ref.query;
    } else {
      target.authority = base.authority;
      // An empty reference path keeps the base's path, and keeps the base's query unless the
      // reference brings its own.
      if (ref.path.empty()) {
        target.path = base.path;
        target.query = ref.query ? ref.query : base.query;
      } else {
        if (ref.path.front() == '/') {
          target.path = RemoveDotSegments(ref.path);
        } else if (base.authority && base.path.empty()) {
          // A base with a host but an empty path merges as if its path were "/".
          target.path = RemoveDotSegments("/" + ref.path);
        } else {
          const auto slash = base.path.rfind('/');
          // The base path up to its last slash takes the reference: base "/a/b/c" with "d/../e"
          // gives "/a/b/e".
          target.path = RemoveDotSegments((slash == std::string::npos ? "" : base.path.substr(0, slash + 1)) + ref.path);
        }
        target.query = ref.query;
      }
    }
    target.fragment = ref.fragment;
  }
  std::string out;
  if (target.scheme) {
    std::string scheme = *target.scheme;
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    out += scheme + ":";
  }
  if (target.authority) out += "//" + *target.authority + (target.path.empty() ? "/" : "");
  out += target.path;
  if (target.query) out += "?" + *target.query;
  if (target.fragment) out += "#" + *target.fragment;
  return out;
}

}  // namespace platform
