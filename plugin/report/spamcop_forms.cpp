/*
 * Builds the requests a SpamCop run sends and reads values out of the pages and mails it gets
 * back. SpamCopBoundaryFor picks a boundary that the source does not hold, and that same string
 * must be passed to both SpamCopPostBody and SpamCopPostHeaders. MaskPasswordFields serves the web
 * window's log, and TrackingUrlOf serves the result page.
 */
#include "plugin/report/spamcop_forms.hpp"

#include "plugin/core/form_encoding.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {

std::string SpamCopPage(std::string_view serviceUrl, std::string_view page) {
  std::string url(serviceUrl);
  // A slash is added only when missing: "h/x" and "h/x/" with "sc" both give "h/x/sc". An empty
  // address gives "/sc".
  if (url.empty() || url.back() != '/') url += '/';
  return url + std::string(page);
}

std::string SpamCopLoginBody(std::string_view user, std::string_view password) {
  return "username=" + FormEncode(user) + "&password=" + FormEncode(password) +
         "&duration=%2B12h&action=cookielogin&returnurl=";
}

std::string SpamCopBoundaryFor(std::string_view source) {
  std::string boundary(kSpamCopBoundary);
  // Suffixes x1, x2 and so on are tried until the source lacks the candidate. A source holding
  // both the base and base+"x1" ends with base+"x2".
  for (int n = 1; ContainsText(source, boundary); ++n) boundary = std::string(kSpamCopBoundary) + "x" + std::to_string(n);
  return boundary;
}

std::string SpamCopPostBody(std::string_view source, std::string_view boundary) {
  const std::string delimiter = "--" + std::string(boundary);
  std::string body;
  // Each part is the delimiter line, its disposition header, a blank line, then the value and CR
  // LF.
  auto part = [&](std::string_view name, std::string_view value) {
    body += delimiter + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n\r\n";
    body += std::string(value) + "\r\n";
  };
  part("action", "submit");
  part("oldverbose", "1");
  // The whole source goes in as it is. Because the boundary is absent from it, the delimiter
  // cannot appear inside the source.
  part("spam", source);
  part("x1", "Process Spam");
  part("verbose", "1");
  // The closing delimiter ends with "--" and no CR LF after it.
  return body + delimiter + "--";
}

std::string SpamCopPostHeaders(std::string_view submitUrl, std::string_view boundary) {
  return "Referer: " + std::string(submitUrl) + "\r\nContent-Type: multipart/form-data; boundary=" +
         std::string(boundary) + "\r\n";
}

std::string MaskPasswordFields(std::string_view postData) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const auto end = postData.find('&', start);
    const std::string_view field = postData.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const auto eq = field.find('=');
    // Only a field named "password", in any case, is masked. Its name and '=' stay:
    // "username=a&password=p%26q" becomes "username=a&password=********". Fields without '=' pass
    // through unchanged.
    if (eq != std::string_view::npos && EqualsNoCase(field.substr(0, eq), "password"))
      out += std::string(field.substr(0, eq + 1)) + "********";
    else
      out += field;
    // An empty input comes back empty. A trailing '&' keeps its '&' before an empty last field.
    if (end == std::string_view::npos) return out;
    out += '&';
    start = end + 1;
  }
}

std::string TrackingUrlOf(std::string_view outerHtml) {
  std::string_view text = outerHtml;
  // Without that exact heading, the first link anywhere on the page is taken.
  if (const auto at = text.find("Here is your TRACKING URL"); at != std::string_view::npos) text = text.substr(at);
  // Our browser core writes tag names in lower case where a desktop browser
  // wrote them in upper case: the link's tag is matched in either case.
  const std::string upper = ToUpperAscii(text);
  // Positions found in the upper-cased copy are used on the original text, so the address keeps
  // its own case.
  const auto open = upper.find("<A HREF=\"");
  if (open == std::string::npos) return {};
  // 9 is the length of `<A HREF="`.
  const auto from = open + 9;
  const auto close = text.find("\">", from);
  if (close == std::string_view::npos) return {};
  return std::string(text.substr(from, close - from));
}

std::string ValueAfterMarker(std::string_view text, std::string_view marker) {
  const auto at = text.find(marker);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + marker.size());
  return Trim(rest.substr(0, rest.find('\r')));
}

}  // namespace sparrel
