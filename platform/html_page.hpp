// A web document as the browser core keeps it: the bytes of a reply decoded
// by their charset, parsed with gumbo, and turned into what the browser's
// users read: the body's HTML serialised as the desktop browser writes it
// (the plug-in's page steps search that text for markers), the text a person
// reads, and the page's links and forms with absolute addresses.
//
// The desktop browser's serialisation: element names in upper case,
// attribute names in lower case, attribute values always in double quotes
// (a link reads <A href="http://...">), text escaped (&amp; &lt; &gt;, a
// no-break space as &nbsp;), script and style contents as they are, void
// elements without an end tag, comments kept, every line break CR LF.
// Nothing is added between elements: the lines are the document's own.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser.hpp"

namespace platform {

// Nesting deeper than this is cut off before parsing (the rest of the
// document is dropped), so a hostile page cannot make the parser's work grow
// with the square of its depth or its tree exhaust the stack.
inline constexpr std::size_t kMaxHtmlDepth = 512;

struct HtmlPage {
  std::string charset;  // the iconv name the document was decoded from
  std::string title;    // CP932, as every text below
  std::string innerHtml, outerHtml;
  std::string text;
  std::vector<BrowserLink> links;
  std::vector<BrowserForm> forms;
  bool cut = false;  // nested too deeply: the document was cut at kMaxHtmlDepth
};

// Parses a reply's body. The charset comes from the Content-Type header's
// value, else from the document's meta, else the bytes are guessed (valid
// UTF-8, ISO-2022-JP escapes, else Shift_JIS); bytes without a meaning
// never stop it. `url` is the document's address, the base of its relative links.
HtmlPage ParseHtmlPage(const std::string& bytes, const std::string& contentType, const std::string& url);

// `reference` resolved against the absolute address `base` (as written when it cannot be).
std::string ResolveUrl(const std::string& base, const std::string& reference);

// The request with which a browser submits `form` of a document in
// `charset`, the fields named in `values` (CP932) set to those values: a GET
// puts the fields into the action's query; a POST sends them form-encoded,
// or as multipart/form-data when the form's enctype says so.
BrowserRequest FormSubmission(const BrowserForm& form, const std::vector<std::pair<std::string, std::string>>& values,
                              const std::string& charset);

// The HTML of the page a browser shows when `url` could not be shown (UTF-8).
std::string ErrorPageHtml(const std::string& url, const std::string& what);

}  // namespace platform
