// HTML text extraction for the tokenizer, over gumbo: the
// outputs the tokenizer needs from an HTML parser (title, visible body text as
// lines, link targets, image sources, mail addresses).
#pragma once
#include <string>
#include <vector>

#include "plugin/bayes/html_collector.hpp"

namespace sparrel {

// Parses Shift-JIS (CP932) HTML; the results are CP932 as well. Never throws
// for malformed markup (gumbo recovers as browsers do).
ParsedHtml ParseHtml(const std::string& cp932Html);

// The full parser's reading of UTF-8 HTML (the reference the short reading
// of plugin/bayes/simple_html.hpp must agree with).
ParsedHtml ParseHtmlTree(const std::string& utf8);

// UTF-8 HTML read the quickest way that gives the full parser's answer.
ParsedHtml ParseHtmlUtf8(const std::string& utf8);

// The text that replaces the HTML: title, CR LF, body lines, CR LF, links,
// CR LF, images, CR LF, addresses (each list one item per line).
std::string HtmlToAnalysedText(const ParsedHtml& parsed);

// ParseHtml + HtmlToAnalysedText, CP932 in and out, converting once each way.
std::string ExtractHtmlText(const std::string& cp932Html);

}  // namespace sparrel
