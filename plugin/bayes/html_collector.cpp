/*
 * Collects an HTML part's title, visible text lines, link targets, image sources and mailto
 * addresses as a reader reports them in document order. Text builds up in line_ with white space
 * squeezed; Break moves the trimmed line into bodyText.
 */
#include "plugin/bayes/html_collector.hpp"

#include "plugin/core/text.hpp"

namespace sparrel {

bool IsBlockElement(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_BR: case GUMBO_TAG_LI: case GUMBO_TAG_TR:
    case GUMBO_TAG_TD: case GUMBO_TAG_TH: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3:
    case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_TABLE: case GUMBO_TAG_UL:
    case GUMBO_TAG_OL: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_PRE: case GUMBO_TAG_HR: case GUMBO_TAG_DL:
    case GUMBO_TAG_DT: case GUMBO_TAG_DD: case GUMBO_TAG_CENTER: case GUMBO_TAG_FORM: case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_BODY: case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER: case GUMBO_TAG_NAV: case GUMBO_TAG_CAPTION: case GUMBO_TAG_TITLE:
      return true;
    default:
      return false;
  }
}

void HtmlCollector::Break() {
  const std::string t = Trim(line_);
  // Empty or white-space-only lines are dropped, so consecutive block boundaries add no empty
  // entries.
  if (!t.empty()) out_.bodyText.push_back(t);
  line_.clear();
}

void HtmlCollector::Text(std::string_view text) {
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // A blank is added only after some text, so leading white space never starts a line and runs
      // collapse, e.g. "a \n\t b" becomes "a b".
      if (!line_.empty() && line_.back() != ' ') line_ += ' ';
    } else {
      line_ += ch;
    }
  }
}

void HtmlCollector::Title(std::string_view text) {
  // A title of white space alone is a white-space node to the parser, not
  // text, and leaves the title to a later one.
  if (!out_.title.empty() || text.find_first_not_of(" \t\n\r\f") == std::string_view::npos) return;
  out_.title = Trim(text);
}

void HtmlCollector::Anchor(std::string_view href) {
  const std::string target = Trim(href);
  // The first seven characters are compared without case, so "MAILTO:x@y?subject=z" gives x@y; a
  // mailto with no address adds nothing.
  if (EqualsNoCase(std::string_view(target).substr(0, 7), "mailto:")) {
    std::string address = target.substr(7);
    if (const auto q = address.find('?'); q != std::string::npos) address.resize(q);
    if (!address.empty()) out_.emails.push_back(address);
  } else if (!target.empty()) {
    out_.hyperlinks.push_back(target);
  }
}

void HtmlCollector::Image(std::string_view src) {
  if (!src.empty()) out_.images.push_back(Trim(src));
}

ParsedHtml HtmlCollector::Finish() {
  // Flushes the last line, then moves out_ away, so Finish is called once per document.
  Break();
  return std::move(out_);
}

}  // namespace sparrel
