/*
 * Builds the result header text: Lines joins lines, and each helper prefixes its field name to the
 * value.
 */
#include "plugin/filter/filter_answer.hpp"

namespace sparrel::result_header {

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const auto line : lines) {
    // The separator goes only between lines, with none at the end: {"a","b"} gives "a\r\nb". A
    // leading empty line adds nothing, so {"", "b"} gives "b".
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

std::string BayesResult(std::string_view score) { return "X-Sparrel-BayesResult: " + std::string(score); }
std::string RejectedTld(std::string_view entry) { return "X-Sparrel-TLD: " + std::string(entry); }
std::string BlockedIp(std::string_view ip) { return "X-Sparrel-BLIP: " + std::string(ip); }
std::string BlockedUrl(std::string_view host) { return "X-Sparrel-BLURL: " + std::string(host); }
std::string GreyIp(std::string_view ip) { return "X-Sparrel-GreyIP:" + std::string(ip); }
std::string GrayUrl(std::string_view host) { return "X-Sparrel-GrayURL: " + std::string(host); }

}  // namespace sparrel::result_header
