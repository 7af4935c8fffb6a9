// HTML text extraction for the tokenizer, over gumbo: the
// outputs the tokenizer needs from an HTML parser (title, visible body text as
// lines, link targets, image sources, mail addresses).
#pragma once
#include <string>
#include <vector>

namespace sparrel {

struct ParsedHtml {
  std::string title;
  std::vector<std::string> bodyText;    // visible text, one block per line
  std::vector<std::string> hyperlinks;  // href targets other than mailto:
  std::vector<std::string> images;      // img src
  std::vector<std::string> emails;      // mailto: addresses
};

// Parses Shift-JIS (CP932) HTML; the results are CP932 as well. Never throws
// for malformed markup (gumbo recovers as browsers do).
ParsedHtml ParseHtml(const std::string& cp932Html);

// The text that replaces the HTML: title, CR LF, body lines, CR LF, links,
// CR LF, images, CR LF, addresses (each list one item per line).
std::string HtmlToAnalysedText(const ParsedHtml& parsed);

// ParseHtml + HtmlToAnalysedText, CP932 in and out, converting once each way.
std::string ExtractHtmlText(const std::string& cp932Html);

}  // namespace sparrel
