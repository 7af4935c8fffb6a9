/*
 * Splits header text into lines, builds the header lines a request sends, and finds one header's
 * value. CallHttpClient turns GET and form POST into HttpCall values for the subclass's Perform.
 * RequestHeaderLines puts the options' fixed headers first and the call's own lines after them. A
 * fixed header is dropped when the call names the same header, with names compared without regard
 * to case. A call that sends a body gets the form Content-Type only when its own lines give none.
 */
#include "platform/http_headers.hpp"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

// The lambda takes unsigned char so that bytes above 127 never reach tolower as negative values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The header name of a "Name: value" line, lower case.
std::string HeaderName(const std::string& line) { return Lower(line.substr(0, line.find(':'))); }

}  // namespace

std::vector<std::string> HeaderLines(const std::string& lines) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < lines.size()) {
    // Between the CR and the LF of a CR LF pair the span is empty, and the end > at check drops
    // it: "A: 1\r\nB: 2" gives "A: 1" and "B: 2".
    std::size_t end = lines.find_first_of("\r\n", at);
    if (end == std::string::npos) end = lines.size();
    if (end > at) out.push_back(lines.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

HttpResponse CallHttpClient::Get(const std::string& url, const HttpRequestOptions& options) {
  HttpCall call;
  call.url = url;
  return Perform(call, options);
}

HttpResponse CallHttpClient::PostForm(const std::string& url, const std::string& body,
                                      const HttpRequestOptions& options) {
  HttpCall call;
  call.method = "POST";
  call.url = url;
  call.body = body;
  // RequestHeaderLines sees this line as naming Content-Type, so it adds no second one.
  call.headers = "Content-Type: application/x-www-form-urlencoded\r\n";
  return Perform(call, options);
}

bool SendsBody(const HttpCall& call) { return call.method != "GET" && call.method != "HEAD"; }

std::vector<std::string> RequestHeaderLines(const HttpCall& call, const HttpRequestOptions& options) {
  const bool withBody = SendsBody(call);
  const auto callLines = HeaderLines(call.headers);
  // Compares the lower-case name of each of the call's lines with an already lower-case name.
  const auto named = [&](const std::string& name) {
    return std::any_of(callLines.begin(), callLines.end(), [&](const auto& l) { return HeaderName(l) == name; });
  };
  std::vector<std::string> out;
  for (const auto& [name, value] : options.headers) {
    const std::string lower = Lower(name);
    // The body's own type wins over the client's fixed Content-Type.
    if ((withBody && lower == "content-type") || named(lower)) continue;
    out.push_back(name + ": " + value);
  }
  // The call's lines go out unchanged and after every fixed header.
  out.insert(out.end(), callLines.begin(), callLines.end());
  // For a body call, any Content-Type from the options was skipped above, so this default is the
  // only type unless the call gave one.
  if (withBody && !named("content-type")) out.push_back("Content-Type: application/x-www-form-urlencoded");
  return out;
}

std::string HeaderValue(const std::string& headerLines, const std::string& name) {
  const std::string wanted = Lower(name);
  for (const auto& line : HeaderLines(headerLines)) {
    const auto colon = line.find(':');
    // Lines without a colon are skipped, and the first line with the name wins.
    if (colon == std::string::npos || HeaderName(line) != wanted) continue;
    // Spaces and tabs are trimmed on both sides. A value of only blanks, as in "X: \t", gives "".
    // When begin is found, end is at or after it.
    const auto begin = line.find_first_not_of(" \t", colon + 1);
    const auto end = line.find_last_not_of(" \t");
    return begin == std::string::npos ? "" : line.substr(begin, end - begin + 1);
  }
  return {};
}

}  // namespace platform
