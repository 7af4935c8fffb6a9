// HtmlCollector: gathers what the tokenizer takes from an HTML part while a
// reader walks the document in order (text and block boundaries, the title,
// link targets, image sources, mail addresses). Both readers of HTML parts
// feed it: the full parser's tree walk and the short reading of plain
// markup (plugin/bayes/simple_html.hpp), so they agree by construction.
#pragma once

#include <gumbo.h>

#include <string>
#include <string_view>
#include <vector>

namespace sparrel {

// The elements whose start and end break the line of text.
bool IsBlockElement(GumboTag tag);

struct ParsedHtml {
  std::string title;
  std::vector<std::string> bodyText;    // visible text, one block per line
  std::vector<std::string> hyperlinks;  // href targets other than mailto:
  std::vector<std::string> images;      // img src
  std::vector<std::string> emails;      // mailto: addresses
};

class HtmlCollector {
 public:
  // The start or end of a block element: the line so far is done.
  void Break();
  // Text shown: runs of white space become one blank, as a browser shows them.
  void Text(std::string_view text);
  // The text of a title element; the first one that is not all white space counts.
  void Title(std::string_view text);
  // An a element's href (mailto: targets are mail addresses).
  void Anchor(std::string_view href);
  // An img element's src, when it has one that is not empty.
  void Image(std::string_view src);

  ParsedHtml Finish();

 private:
  ParsedHtml out_;  // UTF-8 while collecting
  std::string line_;
};

}  // namespace sparrel
